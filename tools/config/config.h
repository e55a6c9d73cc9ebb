// The whole run of zqk-config, as a function tests can call in-process.
#pragma once

#include <cstdio>

#include "tools/slots/registry_writes.h"

// Exit statuses; each means one thing.
constexpr int CONFIG_EXIT_OK = 0;
constexpr int CONFIG_EXIT_REFUSED = 1;  // the registry (or the output file) refused a write
constexpr int CONFIG_EXIT_USAGE = 2;    // bad command line, value or input file; nothing written

// Shows or changes the plug-in's slot settings; see ConfigUsageText. Results
// go to `out`, messages to `err`, one line each. Registry writes go through
// `writes`.
int RunConfig(int argc, const char* const* argv, FILE* out, FILE* err, RegistryWrites& writes);

// The same with the real registry.
int RunConfig(int argc, const char* const* argv, FILE* out, FILE* err);

const char* ConfigUsageText();
