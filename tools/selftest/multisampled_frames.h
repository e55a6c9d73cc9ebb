// The multisampled step: the test card composed by the plug-in on
// multisampled render targets and back buffers of every multisample type
// the device offers for the desktop format, both eyes multisampled and one
// plain, on the runtime's device and through the refusing one, checked
// against the reference frame; then timed against the same number of
// one-row copies between two plain render targets.
#pragma once

#include "tools/selftest/d3d_device.h"
#include "tools/selftest/frame_job.h"
#include "tools/selftest/plugin_module.h"
#include "tools/selftest/report.h"

// Runs every case and prints the timing table as NOTE lines; a NOTE where
// the device offers no multisample type. kFaulted leaves `fault` filled.
StepOutcome CheckMultisampledFrames(const Device& device, const Plugin& plugin, const FrameJob& job,
                                    Report* report, HookFault* fault);
