// Which way the plug-in composed a frame, told from what it asked of the
// device during the hook call: the log tests hold the way the log names
// against this account, made without the plug-in's help.
#pragma once

#include <cstdint>

#include "tools/selftest/refusing_device.h"

// One word for a report, the first of these that applies:
// - "drawn": the device drew during the call (the frame, or the check of
//   its multisampled draws that comes before a drawn frame);
// - "in-place-then-multisampled-target": the runtime carried out copies
//   within a multisampled first surface (its first image moved in place),
//   and a multisampled render target was made during the call to carry the
//   second image in;
// - "through-multisampled-target": a multisampled render target was made
//   during the call, to write the frame's images, built in plain render
//   targets, into a multisampled first surface (or the bands' black, where
//   the device refused to clear them);
// - "in-place": the runtime carried out copies within the first surface;
// - "through-system-memory": rows were copied out of the first surface into
//   an image surface made during the call (a whole-surface copy into one of
//   the first surface's size, where no render target can be made);
// - "on-device": a render target was made during the call, to gather the
//   frame in and copy it back;
// - "none": nothing was asked of the device and the frame was refused;
// - "under-lock": none of the above, so the rows moved under locks. Image
//   surfaces made only to be copied from (a black one for the bands, a
//   second eye filled under its lock) do not change this.
const char* WayFromDeviceCalls(const DeviceCalls& calls, int32_t answer);
