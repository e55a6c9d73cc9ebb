// zqk-selftest.exe from the program's own folder, run with the window's
// arguments, its standard output and error gathered.
#pragma once

#include <cstdint>
#include <string>

struct SelftestProcess {
  bool started;
  std::string error;    // when not started: why
  uint32_t exitStatus;  // when started
  std::string output;   // its standard output and error, as printed
};

// The folder of zqk-settings.exe, with its trailing separator: where the
// tools it starts are.
std::wstring ProgramFolder();

// Runs `zqk-selftest.exe ARGUMENTS` and waits for it (call it off the
// window's thread). `action` names the button, for the message when the
// program is missing.
SelftestProcess RunSelftest(const std::wstring& arguments, const char* action);
