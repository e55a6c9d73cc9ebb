// Check...: zqk-selftest.exe from the program's own folder, run for one slot
// at one frame size, its report and the frame it composed.
#pragma once

#include <cstdint>
#include <string>

#include "tools/common/png_write.h"

struct CheckRun {
  bool started;
  std::string error;    // when not started: why
  uint32_t exitStatus;  // zqk-selftest's: 0 passed, 1 failed, 2 unusable
  std::string report;   // its standard output and error, as printed
  uint32_t passed;      // lines beginning with PASS
  uint32_t failed;      // lines beginning with FAIL
  bool haveFrame;
  RgbImage frame;  // the composed test card it wrote
};

// Runs the self-test and waits for it (call it off the window's thread).
CheckRun RunSelfCheck(uint32_t slot, uint32_t width, uint32_t height);

// "12 passed, 0 failed" and what the exit status means, for the top of the
// report.
std::string CheckSummary(const CheckRun& run);
