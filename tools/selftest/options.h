// The self-test's command line.
#pragma once

#include <cstdint>
#include <string>

// Exit statuses: each means one thing.
constexpr int SELFTEST_EXIT_PASSED = 0;     // every check passed
constexpr int SELFTEST_EXIT_FAILED = 1;     // at least one check failed
constexpr int SELFTEST_EXIT_UNUSABLE = 2;   // bad command line, or no DLL, hook or device
constexpr int SELFTEST_EXIT_NO_REPORT = 3;  // --report given and the file could not be written

constexpr uint32_t SELFTEST_MAX_SIDE = 4096;  // the plug-in composes at most 4096 rows
constexpr uint32_t SELFTEST_MAX_FRAMES = 10000;

struct SelftestOptions {
  std::string dllPath;  // empty: ZQK60OU_DD8.dll beside the program
  uint32_t slot = 0;
  uint32_t width = 1920;
  uint32_t height = 1080;
  uint32_t frames = 30;
  std::string framePng;   // empty: no picture
  std::string reportZip;  // empty: no report file
  bool log = true;        // the plug-in's log on for this process, to read each frame's way
  bool help = false;
  bool version = false;
};

// Parses argv[1..argc-1]. Options take their value as the next argument or
// after '='. On failure returns false with `error` saying what was wrong.
bool ParseSelftestOptions(int argc, const char* const* argv, SelftestOptions* options,
                          std::string* error);

const char* SelftestUsageText();
