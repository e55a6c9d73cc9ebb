// The frames step: the test card composed by the plug-in on every kind of
// surface and format the device allows, read back and compared row by row
// with the reference frame.
#pragma once

#include <cstdint>

#include "tools/common/png_write.h"
#include "tools/selftest/d3d_device.h"
#include "tools/selftest/frame_job.h"
#include "tools/selftest/plugin_module.h"
#include "tools/selftest/report.h"

// Runs every case. `composed` receives the X8R8G8B8 image-surface frame (or
// the first image-surface frame there is) as RGB; it stays empty when no
// image surface could be composed. kFaulted leaves `fault` filled.
StepOutcome CheckFrames(const Device& device, const Plugin& plugin, const FrameJob& job,
                        Report* report, HookFault* fault, RgbImage* composed);

// The three formats tried for every kind of surface.
extern const D3DFORMAT SELFTEST_FORMATS[3];
