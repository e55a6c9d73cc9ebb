// The plug-in DLL loaded the way the host loads it, and the first step of
// the self-test: its exports and the hooks that answer with constants.
#pragma once

#include <windows.h>

#include <string>

#include "hooks/hooks.h"
#include "tools/selftest/fault_guard.h"
#include "tools/selftest/report.h"

constexpr int PLUGIN_HOOK_COUNT = 16;

// Export names in ordinal order: PLUGIN_HOOK_NAMES[i] has ordinal i + 1.
extern const char* const PLUGIN_HOOK_NAMES[PLUGIN_HOOK_COUNT];

struct Plugin {
  HMODULE module = nullptr;
  std::string path;  // as loaded
  decltype(&ZQK_DD8PostInitialize) postInitialize = nullptr;
  decltype(&ZQK_DD8PreDisplay) preDisplay = nullptr;
  decltype(&ZQK_DD8PreDisplayRect) preDisplayRect = nullptr;
};

enum class StepOutcome {
  kContinue,  // go on with the next step
  kFaulted,   // a hook faulted: stop, the run failed
  kUnusable,  // nothing more can be checked (no DLL, no hook, no device)
};

// The full path of ZQK60OU_DD8.dll in the directory of this program.
std::string DefaultPluginPath();

// Loads the DLL and checks every hook by name and by ordinal, then calls the
// twelve hooks that answer with constants. On kUnusable `reason` says why.
// `fault` is filled on kFaulted.
StepOutcome CheckModule(const std::string& path, Report* report, Plugin* plugin,
                        std::string* reason, HookFault* fault);
