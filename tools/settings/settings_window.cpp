// The window itself: made and shown, its state, its controls by identifier,
// and its messages, each command handed to the file that does it.
#include "tools/settings/settings_window.h"

#include <commctrl.h>

#include <string>

#include "tools/common/wide_text.h"
#include "tools/settings/report_window.h"
#include "tools/settings/settings_window_state.h"
#include "tools/settings/text.h"
#include "tools/settings/window_kit.h"

// Builds the settings window and turns its messages into calls on the form and command functions,
// with g_window as the state they share. OpenSettingsWindow registers the classes, makes the
// window and its controls, loads the log and slot 0, and shows the result. After that WindowProc
// receives what happens: control notifications go on to OnCommand, while the ends of a check or a
// report arrive as posted-style application messages carrying a pointer. The helpers by identifier
// work only once g_window.handle is set.
Window g_window;

HWND Control(int id) { return GetDlgItem(g_window.handle, id); }

std::string Text(int id) { return NarrowAnsi(ControlText(Control(id))); }

// Changing a single-line edit's text sends EN_CHANGE to WindowProc before this returns, so code
// that fills the band fields sets g_window.filling first to keep OnCommand from taking it for
// typing.
void SetText(int id, const std::string& text) {
  SetWindowTextW(Control(id), WidenAnsi(text).c_str());
}

void SetStatus(const std::string& text) { SetText(ID_STATUS, WithCrLf(text)); }

// A control disabled with the focus on it would leave the keyboard nowhere:
// the focus goes back to the slot chooser, where the window starts (not to
// the next button, which a second press of Space would then press).
void EnableControl(int id, bool enabled) {
  HWND control = Control(id);
  // Read before EnableWindow, because disabling a control can itself take the focus away and the
  // comparison would then miss it.
  const bool focused = GetFocus() == control;
  EnableWindow(control, enabled);
  if (focused && !enabled) SetFocus(Control(ID_SLOT));
}

namespace {

void OnCommand(int id, int code) {
  switch (id) {
    case ID_APPLY:
      // WM_COMMAND can also arrive without a click on the button, so its enabled state is checked
      // here too.
      if (IsWindowEnabled(Control(ID_APPLY))) Apply();
      return;
    case ID_CLOSE:
      // Takes the same way as the title bar's close button, so ConfirmLeaving gets its say.
      SendMessageW(g_window.handle, WM_CLOSE, 0, 0);
      return;
    case ID_REVERT:
      if (IsWindowEnabled(Control(ID_REVERT))) Revert();
      return;
    case ID_RESET:
      Reset();
      return;
    case ID_IMPORT:
      Import();
      return;
    case ID_EXPORT:
      Export();
      return;
    case ID_CHECK:
      Check();
      return;
    case ID_SLOT:
      // A combo box also notifies when it drops down or gains the focus; only a new selection may
      // switch slots.
      if (code == CBN_SELCHANGE) ChooseSlot();
      return;
    case ID_LEFT_ON_TOP:
    case ID_LOG:
      if (code == BN_CLICKED) Refresh();
      return;
    case ID_OPEN_FOLDER:
      OpenLogFolder();
      return;
    case ID_SHOW_ON_DISPLAY:
      ShowOnDisplay();
      return;
    case ID_MAKE_REPORT:
      StartReport();
      return;
    case ID_SHOW_REPORT:
      ShowReportFile();
      return;
    case ID_TOP:
    case ID_MIDDLE:
    case ID_BOTTOM:
      if (code == EN_CHANGE && !g_window.filling) {
        // The index follows kBandFields: an edit in ID_MIDDLE stores 1, and the message about the
        // bands' sum then goes beside that field.
        g_window.lastBand = id == ID_TOP ? 0 : id == ID_MIDDLE ? 1 : 2;
        Refresh();
      }
      return;
    case ID_FRAME:
      if (code == CBN_EDITCHANGE || code == CBN_SELCHANGE) {
        if (code == CBN_SELCHANGE) {
          // The edit part takes the chosen item's text only after this.
          const LRESULT item = SendMessageW(Control(ID_FRAME), CB_GETCURSEL, 0, 0);
          // The buffer starts as 256 NULs and c_str() is read up to the first one left, so an item
          // of 9 characters sets a text of 9.
          std::wstring text(256, L'\0');
          SendMessageW(Control(ID_FRAME), CB_GETLBTEXT, WPARAM(item), LPARAM(text.data()));
          SetWindowTextW(Control(ID_FRAME), text.c_str());
        }
        ReadFrameSize();
        Refresh();
      }
      return;
    default:
      return;
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC: {
      const int id = GetDlgCtrlID(HWND(lParam));
      if (id == ID_TOP_MESSAGE || id == ID_MIDDLE_MESSAGE || id == ID_BOTTOM_MESSAGE ||
          id == ID_FRAME_MESSAGE) {
        HDC dc = HDC(wParam);
        SetTextColor(dc, RGB(192, 0, 0));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        // This brush belongs to the system and must not be deleted; it matches the text background
        // set above.
        return LRESULT(GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    }
    case WM_NEXTDLGCTL:
      MoveFocus(window, wParam, lParam);
      return 0;
    case WM_CHECK_DONE:
      CheckDone(reinterpret_cast<CheckRun*>(lParam));
      return 0;
    case WM_REPORT_DONE:
      ReportDone(reinterpret_cast<ReportJob*>(lParam));
      return 0;
    case WM_ACTIVATE:
      // A game may have made the log's folder meanwhile, or
      // zqk-display-check written the slot.
      if (LOWORD(wParam) != WA_INACTIVE) {
        EnableControl(ID_OPEN_FOLDER, FolderExists(g_window.log.folder));
        RereadChangedSlot();
      }
      break;
    case WM_DPICHANGED: {
      // Stored before LayControls, which places the controls for the new DPI: at 144, the 860-unit
      // client width becomes 1290 pixels.
      g_window.dpi = HIWORD(wParam);
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      LayControls(false);
      Refresh();
      return 0;
    }
    case WM_CLOSE:
      // When ConfirmLeaving returns false the message ends here; passing it to DefWindowProcW
      // would destroy the window anyway.
      if (ConfirmLeaving("closing", true)) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (g_window.font != nullptr) DeleteObject(g_window.font);
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool OpenSettingsWindow(HINSTANCE instance, int show) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);
  if (!RegisterWindowClass(instance, WindowProc, ZQK_SETTINGS_WINDOW_CLASS,
                           GetSysColorBrush(COLOR_BTNFACE))) {
    return false;
  }
  RegisterPictureClass(instance);
  RegisterReportClass(instance);

  HWND window =
      CreateWindowExW(WS_EX_CONTROLPARENT, ZQK_SETTINGS_WINDOW_CLASS, kTitle,
                      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                      CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return false;
  // Must come before LayControls and everything after it, since Control looks up children through
  // this handle.
  g_window.handle = window;
  g_window.dpi = WindowDpi(window);
  LayControls(true);
  PrepareControls();
  ReadFrameSize();
  EnableWindow(Control(ID_SHOW_REPORT), FALSE);
  LoadLog();
  LoadSlot(0);
  SetStatus(
      "Slot 0 read as the plug-in reads it. Apply writes the slot's four values to "
      "HKEY_LOCAL_MACHINE.");

  CenterOnWorkArea(window, OuterSize(window, kClientWidth, kClientHeight, g_window.dpi));
  // Showing the window normally activates it, and WM_ACTIVATE calls RereadChangedSlot, so the
  // controls and the slot have to be ready by now.
  ShowWindow(window, show);
  UpdateWindow(window);
  // Comes after ShowWindow because the default handling of activation puts the focus on the window
  // itself.
  SetFocus(Control(ID_SLOT));
  return true;
}
