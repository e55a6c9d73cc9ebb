// The time step: on image surfaces and on render targets, the median time
// of one whole-surface CopyRects, of the per-row CopyRects calls the plug-in
// makes for the slot (issued here, from the row map), and of one
// ZQK_DD8PreDisplay. Every call is finished before the clock stops.
#pragma once

#include <cstdint>

#include "tests/support/reference_frame.h"
#include "tools/common/png_write.h"
#include "tools/selftest/d3d_device.h"
#include "tools/selftest/plugin_module.h"
#include "tools/selftest/report.h"

struct TimingJob {
  uint32_t slot;
  uint32_t width;
  uint32_t height;
  uint32_t frames;         // timed repetitions of each case
  FrameSettings settings;  // as the plug-in loaded them for the slot
  bool bandsFit;
  const RgbImage* leftCard;
  const RgbImage* rightCard;
};

// Prints the table as NOTE lines. kFaulted leaves `fault` filled.
StepOutcome TimeFrames(const Device& device, const Plugin& plugin, const TimingJob& job,
                       Report* report, HookFault* fault);
