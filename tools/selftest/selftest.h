// The self-test's whole run: the module, the settings, the device, the
// frames, the time and the picture, as one report.
#pragma once

#include <cstdio>

// Runs the self-test with the command line `argv`; the report goes to `out`,
// a reason that stops the run to `err` (one line). Returns the exit status
// (SELFTEST_EXIT_*).
int RunSelftest(int argc, const char* const* argv, FILE* out, FILE* err);
