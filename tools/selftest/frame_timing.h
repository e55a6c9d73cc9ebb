// The time step: what the plug-in costs a game's frame. On a device of its
// own, made as a game makes one (a plain back buffer that does not lock, at
// the frame size), each kind of surface is timed in a present loop
// (tools/present_loop): the scene drawn, ZQK_DD8PreDisplay on two surfaces
// of the kind, Present; in blocks with the hook and without it, taking
// turns. No frame is read back: a game never does. One NOTE line a kind,
// with the way and the runtime calls the plug-in's log gave for an untimed
// first call.
#pragma once

#include "tools/selftest/d3d_device.h"
#include "tools/selftest/frame_job.h"
#include "tools/selftest/plugin_module.h"
#include "tools/selftest/report.h"

// kFaulted leaves `fault` filled.
StepOutcome TimeFrames(const Device& device, const Plugin& plugin, const FrameJob& job,
                       Report* report, HookFault* fault);
