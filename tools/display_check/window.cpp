// The window: made centred on the chosen monitor, its messages, its title,
// and full screen and back.
#include <algorithm>
#include <string>

#include "tools/common/system_error.h"
#include "tools/common/wide_text.h"
#include "tools/display_check/display_check.h"
#include "tools/display_check/display_check_window.h"
#include "tools/selftest/d3d_status.h"
#include "tools/slots/show.h"

namespace {

// The check mode's window when no --size is given.
constexpr uint32_t kCheckWidth = 640;
constexpr uint32_t kCheckHeight = 480;

}  // namespace

// Registered for the class, so it has to find the object itself: OpenWindow hands this to
// CreateWindowExW, and WM_NCCREATE brings it back to be kept in the window's user data. window_ is
// set only when CreateWindowExW returns, so everything sent during creation goes to
// DefWindowProcW, and OnMessage can count on a valid window_.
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
      // The window is not destroyed here. RunWindow sees leave_, ends its loop and can still use
      // the window to come back from full screen.
      leave_ = true;
      return 0;
    case WM_SIZE:
      // The back buffer follows the window's inside while windowed.
      if (!fullscreen_ && wParam != SIZE_MINIMIZED && LOWORD(lParam) > 0 && HIWORD(lParam) > 0 &&
          !Scripted() && (LOWORD(lParam) != width_ || HIWORD(lParam) != height_)) {
        // Only the wanted size and the reset are noted here; a message that repeats the current
        // size asks for no reset.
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
      // Bit 29 of lParam is set while Alt is down. Other system keys fall through to
      // DefWindowProcW, which keeps Alt+F4 working.
      if (wParam == VK_RETURN && (lParam & (1 << 29)) != 0) {
        OnKey(uint32_t(wParam), true);
        return 0;
      }
      break;
    case WM_SYSCHAR:
      if (wParam == VK_RETURN) return 0;  // no beep for Alt+Enter
      break;
    case WM_PAINT:
      // Frames come from the device, so nothing is painted here. Without validating, Windows would
      // go on producing WM_PAINT and the loop in Pump would not run dry.
      ValidateRect(window_, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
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
  // Monitors count from 1 and adapters from 0: monitor 2 is adapter 1.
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
  // The size asked for is that of the inside. This grows the rectangle by the frame and title bar
  // and makes left and top negative, hence the subtractions below.
  AdjustWindowRect(&outer, kStyle, FALSE);
  const RECT& work = monitor.rcWork;
  const int w = outer.right - outer.left;
  const int h = outer.bottom - outer.top;
  // A work area 1920 wide and a window 656 wide leave 632 on the left. A window larger than the
  // work area would get a negative offset; 0 keeps its top-left corner on the monitor.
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
  // Windows may make the window smaller than asked, for example when it would not fit the desktop.
  // Scripted runs keep the requested size whatever the window became, as they do in WM_SIZE.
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

void DisplayCheck::UpdateTitle() {
  if (window_ == nullptr) return;
  const SlotValues& v = state_.values;
  std::string title = Format("zqk-display-check - slot %u: %s, bands %s, %s", options_.slot,
                             EyeOrderName(v.leftOnTop), BandsText(v).c_str(),
                             SamplesName(present_.MultiSampleType));
  // Compared by value, so keys that lead back to what is on disk also remove the mark.
  if (!(v == onDisk_)) title += " (not written)";
  if (!message_.empty()) title += " - " + message_;
  SetWindowTextW(window_, WidenAnsi(title).c_str());
}

void DisplayCheck::SetFullscreen(bool fullscreen) {
  if (fullscreen == fullscreen_) return;
  // Set before SetWindowPos, which sends WM_SIZE before it returns: on the way in the handler then
  // ignores the full-screen size and width_ and height_ keep the windowed one; on the way back it
  // takes the restored size.
  fullscreen_ = fullscreen;
  if (fullscreen) {
    // Must be read before the style and position change, as it is the place to return to.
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
