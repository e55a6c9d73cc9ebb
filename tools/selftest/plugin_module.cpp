/*
 * Loads the plug-in and checks its exports before handing out typed pointers to three of its
 * hooks. CheckModule resolves the hooks by name and by ordinal, calls those without arguments and
 * compares their answers, then tries ZQK_DD8PreQueue with a value to clear. A failed load or a
 * missing name ends the step as kUnusable with `reason` set, and a fault inside a hook ends it as
 * kFaulted. A differing ordinal or a wrong answer is only reported as a failure, and the step goes
 * on.
 */
#include "tools/selftest/plugin_module.h"

#include <cstdint>

#include "tools/common/system_error.h"

// The order matters: entry i is checked against ordinal i + 1, and kConstantAnswers,
// kPreQueueIndex and the fixed indices at the end of CheckModule count the same way.
// ZQK_DD8PreDisplay, for example, is index 6 and ordinal 7.
const char* const PLUGIN_HOOK_NAMES[PLUGIN_HOOK_COUNT] = {
    "ZQK_DD8PostInitialize",  "ZQK_DD8PreDeinitialize",   "ZQK_DD8PreStart",
    "ZQK_DD8PostStart",       "ZQK_DD8PreQueue",          "ZQK_DD8PostQueue",
    "ZQK_DD8PreDisplay",      "ZQK_DD8PostDisplay",       "ZQK_DD8PrePause",
    "ZQK_DD8PostPause",       "ZQK_DD8Configure",         "ZQK_DD8InterlaceStart",
    "ZQK_DD8InterlaceStop",   "ZQK_DD8InterlaceReversed", "ZQK_DD8PreDisplayRect",
    "ZQK_DD8PostInitializeEx"};

namespace {

constexpr int kPreQueueIndex = 4;

// What each hook that takes no arguments must answer, by ordinal index; -1
// for the hooks with arguments.
constexpr int32_t kConstantAnswers[PLUGIN_HOOK_COUNT] = {-1, 0, 0, 0, -1, 0, -1, 0,
                                                         0,  0, 0, 5, 5,  5, -1, -1};

using ConstantHook = int32_t(__cdecl*)();

// Nothing checks that `Function` fits the address, so the caller must name the hook's true
// signature and calling convention.
template <typename Function>
Function As(FARPROC address) {
  // Through void (*)(): FARPROC's own type does not convert to the hook's.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

std::string DefaultPluginPath() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // GetModuleFileNameA returns the full buffer size when the path was cut off. That case and a
  // failure both give an empty directory, and so the bare DLL name.
  std::string directory(path, length < sizeof path ? length : 0);
  const size_t slash = directory.find_last_of("\\/");
  // Keeps the slash itself, so the file name can be appended directly.
  directory.resize(slash == std::string::npos ? 0 : slash + 1);
  return directory + "ZQK60OU_DD8.dll";
}

StepOutcome CheckModule(const std::string& path, Report* report, Plugin* plugin,
                        std::string* reason, HookFault* fault) {
  // A path, never a bare name for the loader to search for.
  char full[MAX_PATH] = {};
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  // GetFullPathNameA answers 0 on failure and the size it needs when `full` is too small; in both
  // cases the path is used as given.
  plugin->path = length > 0 && length < sizeof full ? std::string(full, length) : path;
  // The flag makes the loader look for the plug-in's own dependencies in the plug-in's folder
  // instead of this program's, and it is defined only for absolute paths.
  plugin->module = LoadLibraryExA(plugin->path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (plugin->module == nullptr) {
    // Read at once, before another system call can replace it.
    const DWORD code = GetLastError();
    const std::string message = SystemMessage(code);
    *reason =
        Format("cannot load %s: error %lu%s%s", plugin->path.c_str(),
               static_cast<unsigned long>(code), message.empty() ? "" : ": ", message.c_str());
    report->Fail("module: " + *reason);
    return StepOutcome::kUnusable;
  }
  report->Pass(Format("module: loaded %s at 0x%08lx", plugin->path.c_str(),
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(plugin->module))));

  FARPROC hooks[PLUGIN_HOOK_COUNT] = {};
  std::string missing;
  uint32_t pairsDiffering = 0;
  for (int i = 0; i < PLUGIN_HOOK_COUNT; ++i) {
    hooks[i] = GetProcAddress(plugin->module, PLUGIN_HOOK_NAMES[i]);
    const FARPROC byOrdinal = GetProcAddress(plugin->module, MAKEINTRESOURCEA(i + 1));
    if (hooks[i] == nullptr) {
      // Missing names are gathered instead of stopping at the first, so that the reason lists them
      // together.
      missing += missing.empty() ? PLUGIN_HOOK_NAMES[i] : std::string(", ") + PLUGIN_HOOK_NAMES[i];
    } else if (byOrdinal != hooks[i]) {
      ++pairsDiffering;
      report->Fail(Format("exports: %s is at 0x%08lx by name but ordinal %d gives 0x%08lx",
                          PLUGIN_HOOK_NAMES[i],
                          static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hooks[i])), i + 1,
                          static_cast<unsigned long>(reinterpret_cast<uintptr_t>(byOrdinal))));
    }
  }
  if (!missing.empty()) {
    *reason = plugin->path + " does not export " + missing;
    report->Fail("exports: " + *reason);
    return StepOutcome::kUnusable;
  }
  // One line stands for the whole table, so it is printed only when no pair differed. A difference
  // does not stop the step, since the hooks called from here on are the ones found by name.
  if (pairsDiffering == 0) {
    report->Pass(
        "exports: all 16 hooks by name and by ordinal 1 to 16, each pair the same address");
  }

  for (int i = 0; i < PLUGIN_HOOK_COUNT; ++i) {
    // Skips the hooks that take arguments; called through ConstantHook they would read parameters
    // nobody passed.
    if (kConstantAnswers[i] < 0) continue;
    int32_t answer = 0;
    const auto hook = As<ConstantHook>(hooks[i]);
    if (!CallGuarded(
            PLUGIN_HOOK_NAMES[i], [&] { answer = hook(); }, fault)) {
      return StepOutcome::kFaulted;
    }
    if (answer == kConstantAnswers[i]) {
      report->Pass(Format("hook %s answers %ld", PLUGIN_HOOK_NAMES[i], static_cast<long>(answer)));
    } else {
      report->Fail(Format("hook %s answers %ld (0x%08lX), expected %ld", PLUGIN_HOOK_NAMES[i],
                          static_cast<long>(answer), static_cast<unsigned long>(answer),
                          static_cast<long>(kConstantAnswers[i])));
    }
  }

  // The host passes seven values it does not need, then the value to clear.
  uint32_t cleared = 0xFFFFFFFFu;
  // Both start values differ from the expected 0, so a hook that does nothing to `cleared` cannot
  // pass.
  int32_t answer = -1;
  // decltype uses only the declared type of the hook, so the program need not link against the
  // plug-in.
  const auto preQueue = As<decltype(&ZQK_DD8PreQueue)>(hooks[kPreQueueIndex]);
  if (!CallGuarded(
          PLUGIN_HOOK_NAMES[kPreQueueIndex],
          [&] { answer = preQueue(1, 2, 3, 4, 5, 6, 7, &cleared); }, fault)) {
    return StepOutcome::kFaulted;
  }
  if (answer == 0 && cleared == 0) {
    report->Pass("hook ZQK_DD8PreQueue answers 0 and zeroes the value it is given");
  } else {
    report->Fail(
        Format("hook ZQK_DD8PreQueue answers %ld and leaves 0x%08lX in the value it is "
               "given, expected 0 and 0x00000000",
               static_cast<long>(answer), static_cast<unsigned long>(cleared)));
  }

  // Filled only on the way to kContinue, and valid only while `plugin->module` stays loaded.
  plugin->postInitialize = As<decltype(&ZQK_DD8PostInitialize)>(hooks[0]);
  plugin->preDisplay = As<decltype(&ZQK_DD8PreDisplay)>(hooks[6]);
  plugin->preDisplayRect = As<decltype(&ZQK_DD8PreDisplayRect)>(hooks[14]);
  return StepOutcome::kContinue;
}
