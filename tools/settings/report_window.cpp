/*
 * Shows the result of one self-test run in a window of its own. ShowReport creates the window,
 * attaches a heap-allocated Report to it, lays out the controls and fills them; from then on
 * ReportProc finds the Report through the window's user data and frees it when the window goes.
 * Lay runs at creation and again at each change of DPI, and redraws the frame each time.
 */
#include "tools/settings/report_window.h"

#include <commctrl.h>

#include <string>

#include "tools/common/file_io.h"
#include "tools/common/wide_text.h"
#include "tools/settings/control_ids.h"
#include "tools/settings/frame_picture.h"
#include "tools/settings/text.h"
#include "tools/settings/window_kit.h"
#include "zqk_version.h"

namespace {

// In the same 96 DPI units as the table below: the Close button ends at 678 + 110 = 788, which
// leaves a margin of 12.
constexpr int kClientWidth = 800;
constexpr int kClientHeight = 440;

// With horizontal scrolling on, the edit control does not wrap long lines, so each report line
// stays on one line.
constexpr DWORD kReadOnlyText = WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                                ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL;

// The picture's 268 by 360 is repeated in ShowFrame, and the two must change together.
const ControlPlacement kReportControls[] = {
    {ID_REPORT_SUMMARY, L"STATIC", L"", SS_LEFT, 0, 12, 10, 776, 20},
    {ID_REPORT_TEXT, L"EDIT", L"", kReadOnlyText, WS_EX_CLIENTEDGE, 12, 36, 500, 360},
    {ID_REPORT_PICTURE, ZQK_PICTURE_CLASS, L"", 0, 0, 520, 36, 268, 360},
    {ID_REPORT_SAVE, L"BUTTON", L"&Save report\u2026", WS_TABSTOP | BS_PUSHBUTTON, 0, 12, 404, 130,
     26},
    {IDCANCEL, L"BUTTON", L"&Close", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 678, 404, 110, 26},
};

// Holds its own copy of the run, because the settings window deletes the one it passed as soon as
// ShowReport returns.
struct Report {
  CheckRun run;
  HFONT font = nullptr;
};

void ShowFrame(HWND window, const Report& report, UINT dpi) {
  if (!report.run.haveFrame) return;
  const SIZE box{Scale(268, dpi), Scale(360, dpi)};
  const SIZE fitted = FitInto(report.run.frame.width, report.run.frame.height, box);
  SetPicture(GetDlgItem(window, ID_REPORT_PICTURE),
             ScaleImage(report.run.frame, uint32_t(fitted.cx), uint32_t(fitted.cy)));
}

void Lay(HWND window, Report& report, UINT dpi, bool create) {
  HFONT font = MessageFont(dpi);
  // The new font is handed over before the old one is deleted, so the controls are not left
  // drawing with a deleted font.
  PlaceControls(window, kReportControls, std::size(kReportControls), dpi, font, create);
  if (report.font != nullptr) DeleteObject(report.font);
  report.font = font;
  ShowFrame(window, report, dpi);
}

void SaveReport(HWND window, const Report& report) {
  const std::wstring path = AskForFile(window, true, L"Text files (*.txt)\0*.txt\0All files\0*.*\0",
                                       L"zqk-selftest-report.txt", L"txt");
  if (path.empty()) return;
  std::string message;
  const std::string text = WithCrLf(report.run.report);
  if (WriteFileReplacing(NarrowAnsi(path).c_str(), std::vector<uint8_t>(text.begin(), text.end()),
                         &message)) {
    // The line is built afresh from CheckSummary, so saving twice does not pile up two "saved to"
    // notes.
    SetWindowTextW(
        GetDlgItem(window, ID_REPORT_SUMMARY),
        WidenAnsi(CheckSummary(report.run) + " (saved to " + NarrowAnsi(path) + ")").c_str());
  } else {
    MessageBoxW(window, WidenAnsi("The report was not saved: " + message + ".").c_str(),
                L"Save report", MB_OK | MB_ICONWARNING);
  }
}

LRESULT CALLBACK ReportProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for the messages that arrive while CreateWindowExW is still running, before ShowReport
  // stores the pointer; hence the null checks below.
  auto* report = reinterpret_cast<Report*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      // The message loop's IsDialogMessageW turns Esc into IDCANCEL and can turn Enter into IDOK,
      // so both close the window.
      if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
        DestroyWindow(window);
        return 0;
      }
      if (LOWORD(wParam) == ID_REPORT_SAVE && report != nullptr) SaveReport(window, *report);
      return 0;
    case WM_NEXTDLGCTL:
      MoveFocus(window, wParam, lParam);
      return 0;
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      if (report != nullptr) Lay(window, *report, HIWORD(wParam), false);
      return 0;
    }
    // The last message a window gets: its child controls are gone by now, so nothing uses the font
    // or the Report any more.
    case WM_NCDESTROY:
      if (report != nullptr) {
        DeleteObject(report->font);
        delete report;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void RegisterReportClass(HINSTANCE instance) {
  RegisterWindowClass(instance, ReportProc, ZQK_REPORT_WINDOW_CLASS,
                      GetSysColorBrush(COLOR_BTNFACE));
}

HWND ShowReport(HWND owner, const CheckRun& run, const std::string& what) {
  HINSTANCE instance = HINSTANCE(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
  // Created hidden and at a token size, since the DPI that decides the real size is known only
  // once the window exists.
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, ZQK_REPORT_WINDOW_CLASS,
                                WidenAnsi("zqk-selftest: " + what).c_str(),
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                                CW_USEDEFAULT, 100, 100, owner, nullptr, instance, nullptr);
  if (window == nullptr) return nullptr;
  auto* report = new Report{run, nullptr};
  SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(report));
  const UINT dpi = WindowDpi(window);
  // Creates the controls, so it must come before the GetDlgItem calls below.
  Lay(window, *report, dpi, true);
  LeaveDialogKeysToWindow(GetDlgItem(window, ID_REPORT_TEXT));
  SetWindowTextW(GetDlgItem(window, ID_REPORT_SUMMARY), WidenAnsi(CheckSummary(run)).c_str());
  // A long report may run past the edit control's default limit of 30,000 characters.
  SendDlgItemMessageW(window, ID_REPORT_TEXT, EM_SETLIMITTEXT, 0, 0);
  // When the self-test did not start there is no report, and the reason takes its place.
  SetWindowTextW(GetDlgItem(window, ID_REPORT_TEXT),
                 WidenAnsi(WithCrLf(run.started ? run.report : run.error)).c_str());
  CenterOnWorkArea(window, OuterSize(window, kClientWidth, kClientHeight, dpi));
  ShowWindow(window, SW_SHOW);
  SetFocus(GetDlgItem(window, IDCANCEL));
  return window;
}
