// The display check's loop: the plug-in loaded the way the host loads it, a
// window on the chosen monitor, a Direct3D 8 device on this PC's runtime,
// and every frame the scene drawn once per eye, composed by the plug-in's
// display hook, the status drawn over it, and presented. In check mode each
// frame is also read back and compared with the frame it must be; --bench
// times the loop with and without the hook (tools/present_loop/present_loop.h).
#pragma once

#include <cstdio>

#include "tools/display_check/options.h"

#define ZQK_DISPLAY_CHECK_WINDOW_CLASS L"ZqkDisplayCheck"

// Runs the window, the check or the benchmark; returns the exit status. The
// check's report and the benchmark's lines go to `out`, errors to `err`.
int RunDisplayCheck(const DisplayCheckOptions& options, FILE* out, FILE* err);
