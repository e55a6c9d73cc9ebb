// The time step: on every kind of surface, the median time of one
// whole-surface CopyRects, of the per-row CopyRects calls the plug-in makes
// for the slot (made here, from the row map), of as many calls none of which
// copies within one surface (the baseline), and of one ZQK_DD8PreDisplay, on
// the runtime's own device and through the refusing one; and the way the
// plug-in composed on each. Every call is finished before the clock stops.
#pragma once

#include <cstdint>

#include "tools/selftest/d3d_device.h"
#include "tools/selftest/frame_job.h"
#include "tools/selftest/plugin_module.h"
#include "tools/selftest/report.h"

// Prints the table as NOTE lines. kFaulted leaves `fault` filled.
StepOutcome TimeFrames(const Device& device, const Plugin& plugin, const FrameJob& job,
                       Report* report, HookFault* fault);
