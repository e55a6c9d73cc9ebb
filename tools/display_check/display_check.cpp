#include "tools/display_check/display_check.h"

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "compose/layout.h"
#include "tests/support/reference_frame.h"
#include "tools/common/file_io.h"
#include "tools/common/png_write.h"
#include "tools/common/system_error.h"
#include "tools/common/wide_text.h"
#include "tools/display_check/bench_figures.h"
#include "tools/display_check/controls.h"
#include "tools/display_check/display_check_window.h"
#include "tools/display_check/pending_settings.h"
#include "tools/present_loop/present_loop.h"
#include "tools/present_loop/scene.h"
#include "tools/selftest/d3d_status.h"
#include "tools/selftest/pixel_rows.h"
#include "tools/selftest/plugin_module.h"
#include "tools/selftest/report.h"
#include "tools/selftest/surface_kinds.h"
#include "tools/selftest/timing_stats.h"
#include "tools/settings/control_ids.h"
#include "tools/settings/elevated_write.h"
#include "tools/slots/registry_writes.h"
#include "tools/slots/show.h"
#include "tools/slots/slot_key.h"
#include "zqk_version.h"

namespace {

// The check mode's window when no --size is given.
constexpr uint32_t kCheckWidth = 640;
constexpr uint32_t kCheckHeight = 480;
// The running median of the window covers this many frames.
constexpr size_t kTimingWindow = 600;

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ModulePath(HMODULE module) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(module, path, sizeof path);
  return std::string(path, length < sizeof path ? length : 0);
}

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
  const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  return wine ? "Wine's own d3d8.dll" : "the system's d3d8.dll";
}

}  // namespace

const char* SamplesName(D3DMULTISAMPLE_TYPE type) {
  static char text[16];
  if (type == D3DMULTISAMPLE_NONE) return "plain";
  std::snprintf(text, sizeof text, "%dx multisampled", int(type));
  return text;
}

namespace {

// Writes as the settings window does: where HKEY_LOCAL_MACHINE wants
// administrator rights, a copy of this program started elevated makes this
// one write.
bool WriteSlot(HWND window, uint32_t slot, const SlotValues& values, std::string* how,
               std::string* why) {
  SlotChange change = NoChange(slot);
  const uint32_t numbers[CONFIG_SETTING_COUNT] = {values.leftOnTop, values.top, values.middle,
                                                  values.bottom};
  for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
    change.action[i] = SettingAction::Write;
    change.value[i] = numbers[i];
  }
  change.createKey = true;
  return WriteChangesElevatingIfNeeded(window, {change}, NoLogChange(), nullptr, how, why);
}

}  // namespace

DisplayCheck::~DisplayCheck() {
  ReleaseDefaultPool();
  if (device_ != nullptr) device_->Release();
  if (d3d_ != nullptr) d3d_->Release();
  if (window_ != nullptr) DestroyWindow(window_);
}

void DisplayCheck::Problem(const std::string& text) {
  if (options_.check) {
    report_.Fail(text);
  } else {
    std::fprintf(err_, "zqk-display-check: %s\n", text.c_str());
    message_ = text;
  }
}

LRESULT CALLBACK DisplayCheck::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<DisplayCheck*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->window_ != window) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->OnMessage(message, wParam, lParam);
}

LRESULT DisplayCheck::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      leave_ = true;
      return 0;
    case WM_SIZE:
      // The back buffer follows the window's inside while windowed.
      if (!fullscreen_ && wParam != SIZE_MINIMIZED && LOWORD(lParam) > 0 && HIWORD(lParam) > 0 &&
          !Scripted() && (LOWORD(lParam) != width_ || HIWORD(lParam) != height_)) {
        width_ = LOWORD(lParam);
        height_ = HIWORD(lParam);
        resetWanted_ = true;
        resetReason_ = "the window was resized";
      }
      return 0;
    case WM_KEYDOWN:
      OnKey(uint32_t(wParam), false);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_RETURN && (lParam & (1 << 29)) != 0) {
        OnKey(uint32_t(wParam), true);
        return 0;
      }
      break;
    case WM_SYSCHAR:
      if (wParam == VK_RETURN) return 0;  // no beep for Alt+Enter
      break;
    case WM_PAINT:
      ValidateRect(window_, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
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

bool DisplayCheck::OpenWindow(std::string* why) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));      // IDI_APPLICATION
  windowClass.lpszClassName = ZQK_DISPLAY_CHECK_WINDOW_CLASS;
  if (RegisterClassExW(&windowClass) == 0) {
    *why = "cannot register the window class: " + SystemErrorText(GetLastError());
    return false;
  }
  d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
  if (d3d_ == nullptr) {
    *why = "Direct3DCreate8 failed: no Direct3D 8 runtime";
    return false;
  }
  const UINT adapters = d3d_->GetAdapterCount();
  if (options_.monitor > adapters) {
    *why = Format("there is no monitor %u: Direct3D lists %u", options_.monitor, adapters);
    return false;
  }
  adapter_ = options_.monitor - 1;
  const HRESULT modeStatus = d3d_->GetAdapterDisplayMode(adapter_, &desktop_);
  if (FAILED(modeStatus)) {
    *why = "GetAdapterDisplayMode failed with " + StatusText(modeStatus);
    return false;
  }
  if (options_.check && !options_.sizeGiven) {
    options_.width = kCheckWidth;
    options_.height = kCheckHeight;
  }
  width_ = options_.width;
  height_ = options_.height;

  // Centred on the monitor's work area.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(d3d_->GetAdapterMonitor(adapter_), &monitor);
  constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
  RECT outer{0, 0, LONG(width_), LONG(height_)};
  AdjustWindowRect(&outer, kStyle, FALSE);
  const RECT& work = monitor.rcWork;
  const int w = outer.right - outer.left;
  const int h = outer.bottom - outer.top;
  const int x = work.left + std::max(0, int(work.right - work.left - w) / 2);
  const int y = work.top + std::max(0, int(work.bottom - work.top - h) / 2);
  window_ = CreateWindowExW(0, ZQK_DISPLAY_CHECK_WINDOW_CLASS, L"zqk-display-check", kStyle, x, y,
                            w, h, nullptr, nullptr, instance, this);
  if (window_ == nullptr) {
    *why = "cannot create the window: " + SystemErrorText(GetLastError());
    return false;
  }
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  GetWindowRect(window_, &windowedRect_);
  if (!Scripted()) {
    // The back buffer is the inside of the window as it came out.
    RECT client{};
    GetClientRect(window_, &client);
    if (client.right > 0 && client.bottom > 0) {
      width_ = uint32_t(client.right);
      height_ = uint32_t(client.bottom);
    }
  }
  return true;
}

D3DPRESENT_PARAMETERS DisplayCheck::WantedPresent() const {
  D3DPRESENT_PARAMETERS present{};
  present.BackBufferWidth = fullscreen_ ? desktop_.Width : width_;
  present.BackBufferHeight = fullscreen_ ? desktop_.Height : height_;
  present.BackBufferFormat = desktop_.Format;
  present.BackBufferCount = 1;
  present.MultiSampleType =
      sampleTypes_.empty() ? D3DMULTISAMPLE_NONE : sampleTypes_[state_.sampleIndex];
  present.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present.hDeviceWindow = window_;
  present.Windowed = fullscreen_ ? FALSE : TRUE;
  present.FullScreen_RefreshRateInHz = fullscreen_ ? desktop_.RefreshRate : 0;
  present.FullScreen_PresentationInterval =
      fullscreen_ ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_DEFAULT;
  return present;
}

bool DisplayCheck::OpenDevice(std::string* why) {
  sampleTypes_ = {D3DMULTISAMPLE_NONE};
  for (int type = 2; type <= 16; ++type) {
    const auto t = D3DMULTISAMPLE_TYPE(type);
    if (SUCCEEDED(
            d3d_->CheckDeviceMultiSampleType(adapter_, D3DDEVTYPE_HAL, desktop_.Format, TRUE, t)) &&
        SUCCEEDED(d3d_->CheckDeviceMultiSampleType(adapter_, D3DDEVTYPE_HAL, desktop_.Format, FALSE,
                                                   t))) {
      sampleTypes_.push_back(t);
    }
  }
  if (options_.samples != 0) {
    const auto wanted = D3DMULTISAMPLE_TYPE(options_.samples);
    const auto found = std::find(sampleTypes_.begin(), sampleTypes_.end(), wanted);
    if (found == sampleTypes_.end()) {
      *why = Format("the device offers no %u-sample back buffer in %s", options_.samples,
                    FormatName(desktop_.Format));
      return false;
    }
    state_.sampleIndex = uint32_t(found - sampleTypes_.begin());
  }
  if (options_.fullscreen) SetFullscreen(true);
  present_ = WantedPresent();
  const HRESULT status = d3d_->CreateDevice(
      adapter_, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present_, &device_);
  if (FAILED(status)) {
    device_ = nullptr;
    *why = Format(
        "no Direct3D 8 HAL device with a %ux%u %s %s back buffer%s: CreateDevice failed "
        "with %s",
        present_.BackBufferWidth, present_.BackBufferHeight, FormatName(present_.BackBufferFormat),
        SamplesName(present_.MultiSampleType), fullscreen_ ? " (full screen)" : "",
        StatusText(status).c_str());
    return false;
  }
  resetWanted_ = false;
  PrepareSceneStates(device_);
  const HRESULT pool = CreateDefaultPool();
  if (FAILED(pool)) {
    *why = "cannot make the second eye's render target: " + StatusText(pool);
    return false;
  }
  return true;
}

HRESULT DisplayCheck::CreateDefaultPool() {
  // The second eye: a render target of the back buffer's size, format and
  // multisample type, as a stereo host draws it.
  HRESULT status = device_->CreateRenderTarget(present_.BackBufferWidth, present_.BackBufferHeight,
                                               present_.BackBufferFormat, present_.MultiSampleType,
                                               FALSE, &secondEye_);
  if (FAILED(status)) {
    secondEye_ = nullptr;
    return status;
  }
  IDirect3DSurface8* back = nullptr;
  if (SUCCEEDED(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
    firstLocks_ = SurfaceLocks(back);
    back->Release();
  }
  return D3D_OK;
}

void DisplayCheck::ReleaseDefaultPool() {
  if (secondEye_ != nullptr) secondEye_->Release();
  secondEye_ = nullptr;
}

bool DisplayCheck::ResetDevice(const std::string& reason) {
  ReleaseDefaultPool();
  D3DPRESENT_PARAMETERS present = WantedPresent();
  const HRESULT status = device_->Reset(&present);
  if (FAILED(status)) {
    resetFailed_ = true;
    Problem(Format("reset (%s) to a %ux%u %s back buffer failed with %s", reason.c_str(),
                   present.BackBufferWidth, present.BackBufferHeight,
                   SamplesName(present.MultiSampleType), StatusText(status).c_str()));
    return false;
  }
  present_ = present;
  ++resets_;
  resetFailed_ = false;
  PrepareSceneStates(device_);
  const HRESULT pool = CreateDefaultPool();
  if (FAILED(pool)) {
    Problem("after a reset, cannot make the second eye's render target: " + StatusText(pool));
    return false;
  }
  if (options_.check) {
    report_.Pass(Format("reset (%s): a %ux%u %s %s back buffer%s", reason.c_str(),
                        present_.BackBufferWidth, present_.BackBufferHeight,
                        FormatName(present_.BackBufferFormat),
                        SamplesName(present_.MultiSampleType), fullscreen_ ? ", full screen" : ""));
  }
  message_.clear();
  UpdateTitle();
  return true;
}

DisplayCheck::Readiness DisplayCheck::Prepare() {
  const HRESULT level = device_->TestCooperativeLevel();
  if (level == D3DERR_DEVICELOST) return Readiness::kWait;
  if (level == D3DERR_DEVICENOTRESET || resetWanted_) {
    const std::string reason =
        level == D3DERR_DEVICENOTRESET ? "the device was lost" : resetReason_;
    resetWanted_ = false;
    if (!ResetDevice(reason)) return Readiness::kFailed;
  }
  return Readiness::kReady;
}

bool DisplayCheck::ApplyValues() {
  std::string why;
  int32_t answer = 0;
  if (!pending_.Apply(plugin_, state_.values, &answer, &why, &fault_)) {
    Problem("settings: " + why);
    return false;
  }
  initAnswer_ = answer;
  if (answer != RESULT_OK) {
    Problem(Format("settings: ZQK_DD8PostInitialize for slot %u answered 0x%08lX %s", options_.slot,
                   static_cast<unsigned long>(answer), ResultCodeToString(answer)));
  }
  UpdateTitle();
  return true;
}

void DisplayCheck::UpdateTitle() {
  if (window_ == nullptr) return;
  const SlotValues& v = state_.values;
  std::string title = Format("zqk-display-check - slot %u: %s, bands %s, %s", options_.slot,
                             EyeOrderName(v.leftOnTop), BandsText(v).c_str(),
                             SamplesName(present_.MultiSampleType));
  if (!(v == onDisk_)) title += " (not written)";
  if (!message_.empty()) title += " - " + message_;
  SetWindowTextW(window_, WidenAnsi(title).c_str());
}

std::vector<std::string> DisplayCheck::StatusLines() const {
  const SlotValues& v = state_.values;
  std::vector<std::string> lines;
  lines.push_back(Format("SLOT %u  %s  BANDS %s%s  %s  F1: KEYS", options_.slot,
                         EyeOrderName(v.leftOnTop), BandsText(v).c_str(),
                         v == onDisk_ ? "" : " (NOT WRITTEN)",
                         SamplesName(present_.MultiSampleType)));
  std::vector<double> recent(
      times_.size() > kTimingWindow ? times_.end() - kTimingWindow : times_.begin(), times_.end());
  lines.push_back(Format("ANSWER 0x%08lX %s  PLUG-IN %.2f MS, MEDIAN %.2f MS  %s",
                         static_cast<unsigned long>(answer_), ResultCodeToString(answer_), lastMs_,
                         recent.empty() ? 0.0 : Median(recent), runtime_.c_str()));
  if (!message_.empty()) lines.push_back(message_);
  if (state_.help) {
    for (size_t i = 0; i < KEY_HELP_COUNT; ++i) {
      lines.push_back(Format("%-20s %s", KEY_HELP[i].keys, KEY_HELP[i].what));
    }
  }
  return lines;
}

// One copy of the status into each half, at the top of each image, after
// the plug-in has composed the frame.
void DisplayCheck::DrawStatus() {
  const uint32_t w = present_.BackBufferWidth;
  const uint32_t h = present_.BackBufferHeight;
  const SlotValues& v = state_.values;
  const bool fits = uint64_t{v.top} + v.middle + v.bottom <= h;
  uint32_t upper = 0;
  uint32_t lower = h / 2;
  if (fits) {
    const OverUnderLayout layout = ComputeOverUnderLayout(h, v.top, v.middle, v.bottom);
    upper = v.top;
    lower = layout.lowerStart;
  }
  const uint32_t scale = std::max<uint32_t>(1, h / 540);
  const uint32_t rowScale = std::max<uint32_t>(1, scale / 2);
  const std::vector<std::string> lines = StatusLines();
  device_->BeginScene();
  DrawTextLines(device_, lines, 4 * scale, upper + 2 * rowScale, scale, rowScale, w,
                fits ? ComputeOverUnderLayout(h, v.top, v.middle, v.bottom).middleStart : h / 2);
  DrawTextLines(device_, lines, 4 * scale, lower + 2 * rowScale, scale, rowScale, w,
                fits ? ComputeOverUnderLayout(h, v.top, v.middle, v.bottom).bottomStart : h);
  device_->EndScene();
}

bool DisplayCheck::RenderFrame(uint32_t index, double seconds, bool compare) {
  IDirect3DSurface8* back = nullptr;
  HRESULT status = device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
  if (FAILED(status)) {
    Problem("GetBackBuffer failed with " + StatusText(status));
    return false;
  }
  const uint32_t w = present_.BackBufferWidth;
  const uint32_t h = present_.BackBufferHeight;
  // The second eye first, then the first eye into the back buffer, which is
  // the render target again when the plug-in is called, as in a game.
  device_->SetRenderTarget(secondEye_, nullptr);
  device_->BeginScene();
  DrawEye(device_, Eye::kRight, w, h, seconds);
  device_->EndScene();
  device_->SetRenderTarget(back, nullptr);
  device_->BeginScene();
  DrawEye(device_, Eye::kLeft, w, h, seconds);
  device_->EndScene();

  SurfaceImage firstBefore;
  SurfaceImage secondBefore;
  std::string why;
  if (compare && (!GetPixels(device_, back, &firstBefore, &why) ||
                  !GetPixels(device_, secondEye_, &secondBefore, &why))) {
    Problem(Format("frame %u: cannot read the eyes back before the hook: %s", index, why.c_str()));
    compare = false;
  }

  LARGE_INTEGER before{};
  LARGE_INTEGER after{};
  int32_t answer = 0;
  const auto preDisplay = plugin_.preDisplay;
  const uint32_t slot = options_.slot;
  PlatformDevice* d = reinterpret_cast<PlatformDevice*>(device_);
  PlatformSurface* a = reinterpret_cast<PlatformSurface*>(back);
  PlatformSurface* b = reinterpret_cast<PlatformSurface*>(secondEye_);
  QueryPerformanceCounter(&before);
  const bool called = CallGuarded(
      "ZQK_DD8PreDisplay", [&] { answer = preDisplay(0, slot, d, a, b); }, &fault_);
  QueryPerformanceCounter(&after);
  if (!called) {
    back->Release();
    Problem(
        Format("frame %u: ZQK_DD8PreDisplay faulted: %s", index, DescribeFault(fault_).c_str()));
    leave_ = true;
    return false;
  }
  answer_ = answer;
  answered_ = true;
  lastMs_ = Microseconds(before, after) / 1000.0;
  times_.push_back(lastMs_);
  if (options_.check) {
    timesBySize_[Format("%ux%u %s", w, h, SamplesName(present_.MultiSampleType))].push_back(
        lastMs_);
  }
  if (!options_.check && times_.size() > 4 * kTimingWindow) {
    times_.erase(times_.begin(), times_.end() - kTimingWindow);
  }
  answers_.push_back(uint32_t(answer));

  if (compare) {
    SurfaceImage composed;
    if (!GetPixels(device_, back, &composed, &why)) {
      Problem(
          Format("frame %u: cannot read the frame back after the hook: %s", index, why.c_str()));
    } else {
      CompareFrame(index, firstBefore, secondBefore, composed, answer, lastMs_);
    }
  }

  DrawStatus();
  if (!options_.png.empty() && options_.check && index + 1 == options_.frames) {
    SurfaceImage shown;
    std::vector<uint8_t> png;
    std::string message;
    if (!GetPixels(device_, back, &shown, &why)) {
      Problem("cannot read the last frame back for " + options_.png + ": " + why);
    } else if (EncodePng(DecodePicture(shown, w, h, present_.BackBufferFormat), &png, &message) !=
                   PNG_RESULT_OK ||
               !WriteFileReplacing(options_.png.c_str(), png, &message)) {
      Problem("cannot write " + options_.png + ": " + message);
    } else {
      report_.Note("the last frame, as presented, is in " + options_.png);
    }
  }
  back->Release();
  // A lost device answers Present with D3DERR_DEVICELOST; the next frame
  // waits for it.
  device_->Present(nullptr, nullptr, nullptr, nullptr);
  return true;
}

void DisplayCheck::SetFullscreen(bool fullscreen) {
  if (fullscreen == fullscreen_) return;
  fullscreen_ = fullscreen;
  if (fullscreen) {
    GetWindowRect(window_, &windowedRect_);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(d3d_->GetAdapterMonitor(adapter_), &monitor);
    const RECT& r = monitor.rcMonitor;
    SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  } else {
    SetWindowLongPtrW(window_, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    const RECT& r = windowedRect_;
    SetWindowPos(window_, HWND_NOTOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  }
  resetWanted_ = true;
  resetReason_ = fullscreen ? "full screen" : "back to a window";
}

void DisplayCheck::OnKey(uint32_t key, bool alt) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const SlotValues was = state_.values;
  switch (ApplyKey(&state_, key, shift, alt, uint32_t(sampleTypes_.size()))) {
    case KeyAction::kNone:
    case KeyAction::kHelpToggled:
      break;
    case KeyAction::kValuesChanged:
      if (!(was == state_.values)) {
        message_.clear();
        ApplyValues();
      }
      break;
    case KeyAction::kSamplesChanged:
      resetWanted_ = true;
      resetReason_ = "multisampling changed";
      break;
    case KeyAction::kToggleFullscreen:
      SetFullscreen(!fullscreen_);
      break;
    case KeyAction::kLeave:
      leave_ = true;
      break;
    case KeyAction::kWrite: {
      // The prompt for administrator rights cannot show over a full-screen
      // device.
      if (fullscreen_) {
        SetFullscreen(false);
        Prepare();
      }
      std::string how;
      std::string why;
      if (WriteSlot(window_, options_.slot, state_.values, &how, &why)) {
        std::fprintf(err_, "zqk-display-check: slot %u written%s: %s, bands %s\n", options_.slot,
                     how.c_str(), EyeOrderName(state_.values.leftOnTop),
                     BandsText(state_.values).c_str());
        onDisk_ = state_.values;
        leave_ = true;
      } else {
        message_ = "NOT WRITTEN: " + why;
        UpdateTitle();
      }
      break;
    }
  }
  UpdateTitle();
}

void DisplayCheck::Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) leave_ = true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

int DisplayCheck::RunWindow() {
  LARGE_INTEGER start{};
  QueryPerformanceCounter(&start);
  uint32_t frame = 0;
  while (!leave_) {
    Pump();
    if (leave_) break;
    // Minimised, or the device lost (alt-tabbed away from full screen):
    // nothing to draw until it is back.
    if (IsIconic(window_)) {
      WaitMessage();
      continue;
    }
    if (Prepare() != Readiness::kReady) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      continue;
    }
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    RenderFrame(frame++, Microseconds(start, now) / 1e6, false);
  }
  if (fullscreen_) {
    SetFullscreen(false);
    Prepare();
  }
  return DISPLAY_CHECK_EXIT_PASSED;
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

int RunDisplayCheck(const DisplayCheckOptions& options, FILE* out, FILE* err) {
  DisplayCheck check(options, out, err);
  return check.Run();
}
