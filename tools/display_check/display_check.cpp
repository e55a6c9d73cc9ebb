// Starting and running: the plug-in loaded and its constant hooks checked,
// the slot read, the window and the device made, the values handed to the
// plug-in, then the window, the check or the benchmark run.
#include "tools/display_check/display_check.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "tools/common/wide_text.h"
#include "tools/display_check/display_check_window.h"
#include "tools/selftest/d3d_status.h"
#include "tools/slots/slot_key.h"

namespace {

// The trailing separator stays, so two results can be compared whole: "C:\a\b.dll" gives "C:\a\".
// A bare file name gives an empty string.
std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ModulePath(HMODULE module) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(module, path, sizeof path);
  // GetModuleFileNameA returns the full buffer size when the path was cut off; the result is then
  // empty rather than a wrong path.
  return std::string(path, length < sizeof path ? length : 0);
}

// An empty string stands for an unknown folder, so two of them do not count as the same. The
// invariant locale keeps the comparison independent of the user's language.
bool SameFolder(const std::string& a, const std::string& b) {
  return !a.empty() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(),
                                      -1) == CSTR_EQUAL;
}

// Which Direct3D 8 this process runs on, told by where its DLLs came from:
// the system's own, or a d3d8.dll beside the program (on the system's
// d3d9.dll, or on one beside it too).
std::string RuntimeName() {
  const std::string program = Folder(ModulePath(nullptr));
  HMODULE d3d8 = GetModuleHandleA("d3d8.dll");
  HMODULE d3d9 = GetModuleHandleA("d3d9.dll");
  if (d3d8 != nullptr && SameFolder(Folder(ModulePath(d3d8)), program)) {
    if (d3d9 != nullptr && SameFolder(Folder(ModulePath(d3d9)), program)) {
      return "d3d8.dll and d3d9.dll beside the program";
    }
    return d3d9 != nullptr ? "d3d8.dll beside the program, on the system's d3d9.dll"
                           : "d3d8.dll beside the program";
  }
  // Wine's ntdll.dll exports wine_get_version and the one in Windows does not.
  const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  return wine ? "Wine's own d3d8.dll" : "the system's d3d8.dll";
}

}  // namespace

// The second eye goes before its device, the device before the Direct3D object, and the window it
// presents to last. Each pointer is tested because Start can stop at any stage. DestroyWindow
// still sends messages to this object, which works because the members outlive the destructor's
// body.
DisplayCheck::~DisplayCheck() {
  ReleaseDefaultPool();
  if (device_ != nullptr) device_->Release();
  if (d3d_ != nullptr) d3d_->Release();
  if (window_ != nullptr) DestroyWindow(window_);
}

// In check mode a problem is a failed check and so decides the exit code. In the window it goes to
// the error stream and into message_, which the title and the status lines show.
void DisplayCheck::Problem(const std::string& text) {
  if (options_.check) {
    report_.Fail(text);
  } else {
    std::fprintf(err_, "zqk-display-check: %s\n", text.c_str());
    message_ = text;
  }
}

bool DisplayCheck::Start(std::string* why) {
  // The hooks' checks go to a report of their own: only their failures are
  // this tool's business.
  FILE* sink = std::fopen("NUL", "w");
  Report moduleReport(sink != nullptr ? sink : stderr);
  const std::string path = options_.dllPath.empty() ? DefaultPluginPath() : options_.dllPath;
  const StepOutcome outcome = CheckModule(path, &moduleReport, &plugin_, why, &fault_);
  if (sink != nullptr) std::fclose(sink);
  if (outcome == StepOutcome::kFaulted) {
    *why = std::string("hook ") + fault_.hook + " faulted: " + DescribeFault(fault_);
    return false;
  }
  if (outcome == StepOutcome::kUnusable) return false;
  if (moduleReport.failed() > 0) {
    *why = plugin_.path + " answers its constant hooks wrongly (run zqk-selftest for the details)";
    return false;
  }
  if (!options_.bench) report_.Pass("module: loaded " + plugin_.path + ", all 16 hooks");

  const SlotNumbers numbers = ReadSlotNumbers(options_.slot);
  onDisk_ = SlotValues{numbers.value[0], numbers.value[1], numbers.value[2], numbers.value[3]};
  state_.values = onDisk_;
  if (!pending_.Open(options_.slot, why)) return false;
  if (!OpenWindow(why) || !OpenDevice(why)) return false;
  runtime_ = RuntimeName();
  if (!ApplyValues()) {
    *why = message_;
    return false;
  }
  return true;
}

bool DisplayCheck::ApplyValues() {
  std::string why;
  int32_t answer = 0;
  if (!pending_.Apply(plugin_, state_.values, &answer, &why, &fault_)) {
    Problem("settings: " + why);
    return false;
  }
  initAnswer_ = answer;
  // A poor answer is reported but does not stop the run; only a failure of Apply itself returns
  // false.
  if (answer != RESULT_OK) {
    Problem(Format("settings: ZQK_DD8PostInitialize for slot %u answered 0x%08lX %s", options_.slot,
                   static_cast<unsigned long>(answer), ResultCodeToString(answer)));
  }
  UpdateTitle();
  return true;
}

int DisplayCheck::Run() {
  std::string why;
  if (!Start(&why)) {
    if (options_.check) {
      report_.Fail(why);
      report_.Summary();
    }
    std::fprintf(err_, "zqk-display-check: %s\n", why.c_str());
    if (!Scripted()) {
      MessageBoxW(window_, WidenAnsi(why).c_str(), L"zqk-display-check", MB_OK | MB_ICONERROR);
    }
    return DISPLAY_CHECK_EXIT_UNUSABLE;
  }
  return options_.check ? RunCheck() : options_.bench ? RunBench() : RunWindow();
}

// The session lives in this call, so its window and device are gone by the time the exit code is
// returned.
int RunDisplayCheck(const DisplayCheckOptions& options, FILE* out, FILE* err) {
  DisplayCheck check(options, out, err);
  return check.Run();
}
