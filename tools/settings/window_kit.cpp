/*
 * Builds and paints Win32 windows without a dialog resource. Lengths at 96 DPI pass through Scale
 * with the DPI WindowDpi finds, and PlaceControls serves both the first layout and, with create
 * false, a later one at another DPI. The picture control keeps its pixels in a PictureData tied to
 * the window from WM_NCCREATE to WM_NCDESTROY. RegisterPictureClass must therefore run before such
 * a control is made, and SetPicture has an effect only while it exists.
 */
#include "tools/settings/window_kit.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstdlib>
#include <vector>

#include "tools/common/wide_text.h"
#include "tools/settings/control_ids.h"

namespace {

// Null when this Windows has no such export, so callers test the pointer before use. Nothing
// checks Function against the real signature; the two must match, WINAPI included.
template <typename Function>
Function UserFunction(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using SystemParametersInfoForDpiFunction = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? UINT(dpi) : 96;
}

// Owned by its window through GWLP_USERDATA. While width is 0 no picture is set and WM_PAINT draws
// only the background.
struct PictureData {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bgrx;  // top-down, four bytes a pixel
};

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* data = reinterpret_cast<PictureData*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(new PictureData));
      break;
    case WM_NCDESTROY:
      delete data;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      if (data != nullptr && data->width > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = LONG(data->width);
        // A negative height tells GDI that the first row is the top one, as in bgrx. At 32 bits a
        // pixel the rows need no padding.
        info.bmiHeader.biHeight = -LONG(data->height);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Negative when the picture is larger than the control: 300 pixels in a client 200 wide
        // start at -50 and lose 50 at each side.
        const int x = (client.right - int(data->width)) / 2;
        const int y = (client.bottom - int(data->height)) / 2;
        SetDIBitsToDevice(dc, x, y, data->width, data->height, 0, 0, 0, data->height,
                          data->bgrx.data(), &info, DIB_RGB_COLORS);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      // Reports the erasing as done, since WM_PAINT fills the whole client area itself; erasing
      // here too could flicker.
      return 1;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// IsDialogMessage asks a control with WM_GETDLGCODE which keys it wants. Clearing these bits from
// the edit's own answer leaves Tab, Enter and Esc to the window, while other bits, such as
// DLGC_HASSETSEL, pass through.
LRESULT CALLBACK DialogKeysProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
  if (message == WM_GETDLGCODE) {
    return DefSubclassProc(window, message, wParam, lParam) &
           ~LRESULT(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

void LeaveDialogKeysToWindow(HWND edit) { SetWindowSubclass(edit, DialogKeysProc, 1, 0); }

void MoveFocus(HWND window, WPARAM wParam, LPARAM lParam) {
  HWND target = nullptr;
  // A nonzero low word means wParam is the control itself; otherwise wParam only gives the
  // direction, nonzero for the previous Tab stop.
  if (LOWORD(lParam) != 0) {
    target = HWND(wParam);
  } else {
    target = GetNextDlgTabItem(window, GetFocus(), wParam != 0);
  }
  if (target == nullptr) return;
  SetFocus(target);
  if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
    SendMessageW(target, EM_SETSEL, 0, -1);
  }
}

UINT WindowDpi(HWND window) {
  static const auto getDpiForWindow = UserFunction<GetDpiForWindowFunction>("GetDpiForWindow");
  if (getDpiForWindow != nullptr && window != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    if (dpi > 0) return dpi;
  }
  return SystemDpi();
}

// MulDiv rounds to the nearest: 7 units at 120 DPI are 8.75 and give 9 pixels.
int Scale(int value, UINT dpi) { return MulDiv(value, int(dpi), 96); }

HFONT MessageFont(UINT dpi) {
  static const auto forDpi =
      UserFunction<SystemParametersInfoForDpiFunction>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (forDpi != nullptr && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    return CreateFontIndirectW(&metrics.lfMessageFont);
  }
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  // The metrics are at the system's DPI.
  metrics.lfMessageFont.lfHeight =
      MulDiv(metrics.lfMessageFont.lfHeight, int(dpi), int(SystemDpi()));
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

// With create false the controls are found again by id, so they must already exist. They do not
// own the font: it has to outlive them or be replaced by another call first.
void PlaceControls(HWND parent, const ControlPlacement* placements, size_t count, UINT dpi,
                   HFONT font, bool create) {
  HINSTANCE instance = HINSTANCE(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
  for (size_t i = 0; i < count; ++i) {
    const ControlPlacement& placement = placements[i];
    const int x = Scale(placement.x, dpi);
    const int y = Scale(placement.y, dpi);
    const int width = Scale(placement.width, dpi);
    const int height = Scale(placement.height, dpi);
    HWND control = GetDlgItem(parent, placement.id);
    // When placing again, an up-down control needs its buddy under the id just below its own and
    // earlier in the table: the buddy first gets its full width back and is then shrunk anew.
    if (create) {
      control = CreateWindowExW(placement.exStyle, placement.className, placement.text,
                                WS_CHILD | WS_VISIBLE | placement.style, x, y, width, height,
                                parent, HMENU(INT_PTR(placement.id)), instance, nullptr);
    } else if (wcscmp(placement.className, UPDOWN_CLASSW) == 0) {
      // Placed again beside its buddy, which it shrinks to make room.
      SendMessageW(control, UDM_SETBUDDY, WPARAM(GetDlgItem(parent, placement.id - 1)), 0);
    } else {
      SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SendMessageW(control, WM_SETFONT, WPARAM(font), TRUE);
  }
}

// AdjustWindowRectEx knows nothing of the window's own DPI, so it is only the fallback. Both calls
// assume a window without a menu bar.
SIZE OuterSize(HWND window, int width, int height, UINT dpi) {
  static const auto forDpi =
      UserFunction<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
  RECT rect{0, 0, Scale(width, dpi), Scale(height, dpi)};
  const DWORD style = DWORD(GetWindowLongPtrW(window, GWL_STYLE));
  const DWORD exStyle = DWORD(GetWindowLongPtrW(window, GWL_EXSTYLE));
  if (forDpi == nullptr || !forDpi(&rect, style, FALSE, exStyle, dpi)) {
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  }
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void CenterOnWorkArea(HWND window, SIZE size) {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  int x = area.left + (area.right - area.left - size.cx) / 2;
  int y = area.top + (area.bottom - area.top - size.cy) / 2;
  // A window larger than the work area keeps its top left corner in sight: 1200 pixels in an area
  // of 1000 would otherwise start 100 before its edge.
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  SetWindowPos(window, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool RegisterWindowClass(HINSTANCE instance, WNDPROC procedure, const wchar_t* name,
                         HBRUSH background) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  return RegisterClassW(&windowClass) != 0;
}

void RegisterPictureClass(HINSTANCE instance) {
  RegisterWindowClass(instance, PictureProc, ZQK_PICTURE_CLASS, nullptr);
}

// The control must be of the picture class, since its user data is read as a PictureData.
// image.pixels must hold three bytes for each pixel.
void SetPicture(HWND picture, const RgbImage& image) {
  auto* data = reinterpret_cast<PictureData*>(GetWindowLongPtrW(picture, GWLP_USERDATA));
  if (data == nullptr) return;
  data->width = image.width;
  data->height = image.height;
  data->bgrx.resize(size_t{image.width} * image.height * 4);
  for (size_t i = 0, n = size_t{image.width} * image.height; i < n; ++i) {
    // RGB turns into the blue, green, red, unused order of a 32-bit DIB: 10 20 30 is stored as 30
    // 20 10 0.
    data->bgrx[i * 4 + 0] = image.pixels[i * 3 + 2];
    data->bgrx[i * 4 + 1] = image.pixels[i * 3 + 1];
    data->bgrx[i * 4 + 2] = image.pixels[i * 3 + 0];
    data->bgrx[i * 4 + 3] = 0;
  }
  InvalidateRect(picture, nullptr, FALSE);
}

SIZE FitInto(uint32_t width, uint32_t height, SIZE box) {
  if (width == 0 || height == 0) return SIZE{0, 0};
  // The larger scale that still fits both ways.
  if (uint64_t{uint32_t(box.cx)} * height <= uint64_t{uint32_t(box.cy)} * width) {
    // For 1920 x 1080 into 400 x 300, 400 * 1080 is below 300 * 1920, so the width limits and the
    // height is 225. A very flat picture still gets 1 pixel.
    LONG fitted = LONG(uint64_t{uint32_t(box.cx)} * height / width);
    return SIZE{box.cx, fitted > 0 ? fitted : 1};
  }
  LONG fitted = LONG(uint64_t{uint32_t(box.cy)} * width / height);
  return SIZE{fitted > 0 ? fitted : 1, box.cy};
}

std::wstring ControlText(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(size_t(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  text.resize(size_t(length));
  return text;
}

std::wstring AskForFile(HWND owner, bool save, const wchar_t* filter, const wchar_t* defaultName,
                        const wchar_t* defaultExtension, const wchar_t* initialFolder) {
  const char* standIn = std::getenv(ZQK_SETTINGS_FILE_VARIABLE);
  if (standIn != nullptr && standIn[0] != '\0') return WidenAnsi(standIn);
  std::vector<wchar_t> path(32768, L'\0');
  if (defaultName != nullptr) wcsncpy(path.data(), defaultName, path.size() - 1);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter;
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = DWORD(path.size());
  dialog.lpstrDefExt = defaultExtension;
  if (initialFolder != nullptr && initialFolder[0] != L'\0') dialog.lpstrInitialDir = initialFolder;
  dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                 (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
  // A cancelled dialog and a failed one look the same to the caller: an empty string.
  return chosen ? std::wstring(path.data()) : L"";
}
