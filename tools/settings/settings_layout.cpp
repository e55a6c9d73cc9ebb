// The window's controls: where each goes, in Tab order, at 96 DPI and
// scaled to the window's, and what the lists and up-down buttons offer.
#include <windows.h>
// windows.h first: the header after it relies on its types.
#include <commctrl.h>

#include <iterator>
#include <string>

#include "compose/row_map.h"
#include "tools/common/wide_text.h"
#include "tools/settings/settings_window_state.h"
#include "tools/settings/window_kit.h"

namespace {

// There is no ES_NUMBER, so any text can be typed; ReadForm finds what is not a number and gives
// the message for it.
constexpr DWORD kNumberEdit = WS_TABSTOP | ES_AUTOHSCROLL;
// UDS_AUTOBUDDY attaches each up-down button to the control created just before it, so in
// kControls it must directly follow its edit field. UDS_ALIGNRIGHT then places it at that field's
// right edge, which is why its entry has no position or size. UDS_NOTHOUSANDS makes it write 1080,
// not 1,080.
constexpr DWORD kUpDown =
    UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_AUTOBUDDY;
// Apply does not use this: it needs BS_DEFPUSHBUTTON to be the button Enter presses.
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;

// In Tab order: the left column top to bottom, the frame size, the notes,
// the log's row, then the buttons.
const ControlPlacement kControls[] = {
    {ID_SLOT_LABEL, L"STATIC", L"&Slot:", SS_LEFT, 0, 12, 15, 100, 20},
    {ID_SLOT, WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 116, 12, 70, 150},
    {ID_LEFT_ON_TOP, L"BUTTON", L"&Left eye on top", WS_TABSTOP | BS_AUTOCHECKBOX, 0, 12, 44, 300,
     20},
    {ID_TOP_LABEL, L"STATIC", L"&Top band (rows):", SS_LEFT, 0, 12, 75, 100, 20},
    {ID_TOP, L"EDIT", L"", kNumberEdit, WS_EX_CLIENTEDGE, 116, 72, 80, 23},
    {ID_TOP_UPDOWN, UPDOWN_CLASSW, L"", kUpDown, 0, 0, 0, 0, 0},
    {ID_TOP_MESSAGE, L"STATIC", L"", SS_LEFT, 0, 12, 97, 320, 30},
    {ID_MIDDLE_LABEL, L"STATIC", L"&Middle band (rows):", SS_LEFT, 0, 12, 133, 104, 20},
    {ID_MIDDLE, L"EDIT", L"", kNumberEdit, WS_EX_CLIENTEDGE, 116, 130, 80, 23},
    {ID_MIDDLE_UPDOWN, UPDOWN_CLASSW, L"", kUpDown, 0, 0, 0, 0, 0},
    {ID_MIDDLE_MESSAGE, L"STATIC", L"", SS_LEFT, 0, 12, 155, 320, 30},
    {ID_BOTTOM_LABEL, L"STATIC", L"&Bottom band (rows):", SS_LEFT, 0, 12, 191, 104, 20},
    {ID_BOTTOM, L"EDIT", L"", kNumberEdit, WS_EX_CLIENTEDGE, 116, 188, 80, 23},
    {ID_BOTTOM_UPDOWN, UPDOWN_CLASSW, L"", kUpDown, 0, 0, 0, 0, 0},
    {ID_BOTTOM_MESSAGE, L"STATIC", L"", SS_LEFT, 0, 12, 213, 320, 30},
    {ID_FRAME_LABEL, L"STATIC", L"&Frame size:", SS_LEFT, 0, 348, 15, 80, 20},
    {ID_FRAME, WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 430,
     12, 180, 200},
    {ID_FRAME_MESSAGE, L"STATIC", L"", SS_LEFT, 0, 616, 8, 236, 32},
    {ID_PICTURE, ZQK_PICTURE_CLASS, L"", 0, 0, 348, 44, kPictureBox.cx, kPictureBox.cy},
    {ID_PICTURE_TEXT, L"STATIC", L"", SS_LEFT, 0, 700, 44, 152, 210},
    {ID_NOTES_LABEL, L"STATIC", L"&Notes, as zqk-config show words them:", SS_LEFT, 0, 348, 260,
     500, 18},
    {ID_NOTES, L"EDIT", L"", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
     WS_EX_CLIENTEDGE, 348, 278, 504, 66},
    {ID_LOG, L"BUTTON", L"Write a log for &games (for problem reports)",
     WS_TABSTOP | BS_AUTOCHECKBOX, 0, 12, 355, 330, 20},
    {ID_LOG_FOLDER, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, WS_EX_CLIENTEDGE, 348,
     352, 396, 23},
    {ID_OPEN_FOLDER, L"BUTTON", L"Open fol&der", kButton, 0, 748, 351, 104, 26},
    {ID_APPLY, L"BUTTON", L"&Apply", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 12, 252, 124, 26},
    {ID_REVERT, L"BUTTON", L"Re&vert", kButton, 0, 140, 252, 96, 26},
    {ID_RESET, L"BUTTON", L"&Reset slot", kButton, 0, 240, 252, 92, 26},
    {ID_IMPORT, L"BUTTON", L"&Import\u2026", kButton, 0, 12, 284, 124, 26},
    {ID_EXPORT, L"BUTTON", L"&Export\u2026", kButton, 0, 140, 284, 96, 26},
    {ID_CHECK, L"BUTTON", L"C&heck\u2026", kButton, 0, 240, 284, 92, 26},
    {ID_SHOW_ON_DISPLAY, L"BUTTON", L"Show on m&y display\u2026", kButton, 0, 12, 316, 124, 26},
    {ID_MAKE_REPORT, L"BUTTON", L"Make a re&port\u2026", kButton, 0, 140, 316, 96, 26},
    {ID_SHOW_REPORT, L"BUTTON", L"Sho&w in folder", kButton, 0, 240, 316, 92, 26},
    // At the bottom right, beside the status line, where a window's Close is.
    {ID_CLOSE, L"BUTTON", L"Cl&ose", kButton, 0, 748, 390, 104, 26},
    {ID_STATUS, L"EDIT", L"", WS_VSCROLL | ES_MULTILINE | ES_READONLY, WS_EX_CLIENTEDGE, 12, 386,
     732, 34},
};

// Offered after the primary display's size. Each must be in the form ParseFrameSize accepts, as
// the list's text is parsed like typed text.
constexpr const char* kFrameSizes[] = {"1280x720", "1920x1080", "2560x1440", "3840x2160"};

}  // namespace

// With `create` the controls are made; without it those that exist are placed again, for the DPI
// then in g_window.
void LayControls(bool create) {
  HFONT font = MessageFont(g_window.dpi);
  PlaceControls(g_window.handle, kControls, std::size(kControls), g_window.dpi, font, create);
  // The old font goes only after the controls have been given the new one: a control does not own
  // its font and would otherwise draw with a deleted one. On the first call there is none to
  // delete.
  if (g_window.font != nullptr) DeleteObject(g_window.font);
  g_window.font = font;
}

// The read-only fields of several lines leave the dialog keys to the window;
// the lists get their entries, the up-down buttons their range.
void PrepareControls() {
  // A multiline edit asks for all keys, so IsDialogMessageW in the message loop would leave Tab to
  // it and the focus would be stuck there.
  LeaveDialogKeysToWindow(Control(ID_NOTES));
  LeaveDialogKeysToWindow(Control(ID_STATUS));

  // The order matters: LoadSlot and ChooseSlot use the list index as the slot number.
  for (uint32_t slot = 0; slot < 4; ++slot) {
    SendMessageW(Control(ID_SLOT), CB_ADDSTRING, 0, LPARAM(std::to_wstring(slot).c_str()));
  }
  for (int b = 0; b < 3; ++b) {
    // Each band's up-down button has the identifier after its field's: ID_TOP is 104,
    // ID_TOP_UPDOWN 105. Inserting an identifier between them would send the range to the wrong
    // control. The range, 0 to ROW_MAP_CAPACITY, limits the buttons and arrow keys only; a larger
    // number can still be typed and is left to ReadForm's checks.
    SendMessageW(Control(kBandFields[b] + 1), UDM_SETRANGE32, 0, LPARAM(ROW_MAP_CAPACITY));
  }
  // On a 1920x1080 display this reads "1920x1080 (primary display)"; ParseFrameSize allows such a
  // remark in parentheses.
  const std::wstring primary = std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L"x" +
                               std::to_wstring(GetSystemMetrics(SM_CYSCREEN)) +
                               L" (primary display)";
  // Added first, so that index 0, selected below, is the primary display's size.
  SendMessageW(Control(ID_FRAME), CB_ADDSTRING, 0, LPARAM(primary.c_str()));
  for (const char* size : kFrameSizes) {
    // The list copies the string, so the temporary may end with the statement.
    SendMessageW(Control(ID_FRAME), CB_ADDSTRING, 0, LPARAM(WidenAnsi(size).c_str()));
  }
  // This sends no selection notice and only sets the text; g_window gets its frame size when
  // ReadFrameSize parses it.
  SendMessageW(Control(ID_FRAME), CB_SETCURSEL, 0, 0);
}
