// Text as the window's controls show it.
#pragma once

#include <string>

// Line ends as an edit control shows them: every LF preceded by CR.
std::string WithCrLf(const std::string& text);
