// The display check's command line: the window a user opens, the check
// mode that tests and users' reports run, or the present-loop benchmark.
#pragma once

#include <cstdint>
#include <string>

// Exit statuses: each means one thing.
constexpr int DISPLAY_CHECK_EXIT_PASSED = 0;    // left normally; in check mode nothing failed
constexpr int DISPLAY_CHECK_EXIT_FAILED = 1;    // check mode: at least one check failed
constexpr int DISPLAY_CHECK_EXIT_UNUSABLE = 2;  // bad command line, or no DLL, hook or device

constexpr uint32_t DISPLAY_CHECK_MAX_SIDE = 4096;
constexpr uint32_t DISPLAY_CHECK_MAX_FRAMES = 100000;
constexpr uint32_t DISPLAY_BENCH_DEFAULT_BLOCK = 60;
constexpr uint32_t DISPLAY_BENCH_MAX_BLOCK = 10000;
constexpr uint32_t DISPLAY_BENCH_MAX_CPU_MS = 1000;

struct DisplayCheckOptions {
  std::string dllPath;  // empty: ZQK60OU_DD8.dll beside the program
  uint32_t slot = 0;
  uint32_t monitor = 1;  // 1-based, in the order Direct3D lists the adapters
  bool sizeGiven = false;
  uint32_t width = 1280;  // the window's client area
  uint32_t height = 720;
  bool check = false;
  uint32_t frames = 300;  // check mode: frames in all; --bench: frames a block
  bool framesGiven = false;
  uint32_t samples = 0;     // multisample type of the back buffer (0: plain)
  bool fullscreen = false;  // at the desktop's mode
  std::string png;          // check mode: the last frame as presented
  bool bench = false;
  uint32_t cpuMs = 4;  // --bench: the processor's part of each frame
  bool help = false;
  bool version = false;
};

// Parses argv[1..argc-1]. Options take their value as the next argument or
// after '='. On failure returns false with `error` saying what was wrong.
bool ParseDisplayCheckOptions(int argc, const char* const* argv, DisplayCheckOptions* options,
                              std::string* error);

const char* DisplayCheckUsageText();
