// Show on my display...: zqk-display-check.exe from the program's own folder
// for one slot, started and left to run.
#pragma once

#include <cstdint>
#include <string>

// Starts `"FOLDER\zqk-display-check.exe" --slot SLOT` without a console and
// does not wait for it. False with why not: the program is missing, or
// Windows would not start it.
bool StartDisplayCheck(uint32_t slot, std::string* why);
