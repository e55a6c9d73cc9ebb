// The preview tool's whole run, as a function tests can call in-process.
#pragma once

#include <cstdio>

// Exit statuses.
constexpr int PREVIEW_EXIT_OK = 0;
constexpr int PREVIEW_EXIT_FAILED = 1;  // an input, the settings or the output was at fault
constexpr int PREVIEW_EXIT_USAGE = 2;   // the command line was at fault

// Composes one over/under frame by driving the plug-in's hooks on the
// software host and writes it as a PNG; see UsageText for the arguments.
// Prints the one-line summary on `out`, messages on `err`. On any failure
// no output file is left behind. The software registry and the slot's
// settings are replaced, so calls may follow one another in one process.
int RunPreview(int argc, const char* const* argv, FILE* out, FILE* err);

const char* PreviewUsageText();
