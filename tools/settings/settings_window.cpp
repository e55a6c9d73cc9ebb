/*
 * Runs the settings window: fills the fields from the registry, checks them at each edit and
 * writes them back when asked. OnCommand sends each control's notification to its action. Edits
 * lead to Refresh, which has ReadForm compare the fields with the values last loaded and sets
 * messages, buttons and picture from the result. Writes go through WriteChangesElevatingIfNeeded,
 * and the slot is then read again, so the fields show what the registry holds. Checks and reports
 * run on worker threads that post their results back to WindowProc; the state they all come back
 * to is g_window.
 */
#include "tools/settings/settings_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/common/file_io.h"
#include "tools/common/system_error.h"
#include "tools/common/wide_text.h"
#include "tools/settings/control_ids.h"
#include "tools/settings/display_check_process.h"
#include "tools/settings/elevated_write.h"
#include "tools/settings/frame_picture.h"
#include "tools/settings/make_report.h"
#include "tools/settings/report_window.h"
#include "tools/settings/self_check.h"
#include "tools/settings/text.h"
#include "tools/settings/window_kit.h"
#include "tools/slots/export.h"
#include "tools/slots/import_plan.h"
#include "tools/slots/log_settings.h"
#include "tools/slots/setting_rules.h"
#include "tools/slots/show.h"
#include "tools/slots/slot_key.h"
#include "zqk_version.h"

namespace {

// Posted by the worker threads with a heap pointer in lParam. Whoever handles the message owns the
// pointer and must delete it.
constexpr UINT WM_CHECK_DONE = WM_APP + 1;
constexpr UINT WM_REPORT_DONE = WM_APP + 2;
constexpr int kClientWidth = 860;
constexpr int kClientHeight = 428;
// Shared by the control table and ShowPicture, so the picture is fitted to the control's own size.
constexpr SIZE kPictureBox{344, 210};
constexpr const wchar_t* kTitle = L"ZQK60OU_DD8 Settings " ZQK_VERSION;

constexpr DWORD kNumberEdit = WS_TABSTOP | ES_AUTOHSCROLL;
// UDS_AUTOBUDDY pairs an up-down control with the control just before it in Z order, so in
// kControls each up-down must directly follow its edit field. UDS_NOTHOUSANDS keeps separators out
// of the numbers that ReadForm parses.
constexpr DWORD kUpDown =
    UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_AUTOBUDDY;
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

// Position b here, in kBandMessages and in Form::message stands for the setting SETTING_FIRST_BAND
// + b, so the order of all of them must agree.
constexpr int kBandFields[3] = {ID_TOP, ID_MIDDLE, ID_BOTTOM};
constexpr int kBandMessages[3] = {ID_TOP_MESSAGE, ID_MIDDLE_MESSAGE, ID_BOTTOM_MESSAGE};
constexpr const char* kFrameSizes[] = {"1280x720", "1920x1080", "2560x1440", "3840x2160"};

// What the fields hold, checked as zqk-config set checks it.
struct Form {
  bool valid;          // every value, and the bands' sum, as set accepts them
  bool bandsReadable;  // each band a number within its limits
  bool slotChanged;    // the slot's fields differ from the slot as it was read
  bool logOn;          // the log's box
  bool logChanged;     // it differs from the log as it was read
  bool changed;        // either
  uint32_t value[CONFIG_SETTING_COUNT];
  std::string message[3];  // beside each band field
};

struct Window {
  HWND handle = nullptr;
  UINT dpi = 96;
  HFONT font = nullptr;
  uint32_t slot = 0;
  // The slot as last read from the registry, the baseline ReadForm compares with to find unsaved
  // edits.
  SlotNumbers loaded{};
  int lastBand = 2;      // the band field edited last, where the sum's message goes
  bool filling = false;  // the fields are being set from the registry
  // True from the start of a check until CheckDone, so just one runs at a time. The reporting flag
  // does the same for reports.
  bool checking = false;
  // The last valid size. It is kept while the typed text is invalid, and frameValid tells whether
  // it matches the text.
  uint32_t frameWidth = 1920;
  uint32_t frameHeight = 1080;
  bool frameValid = true;
  LogSettings log{};  // as last read
  bool reporting = false;
  std::wstring report;  // the last report written, for Show in folder
};

// Used on the window's thread. CheckThread and ReportThread work from copies in their jobs
// instead, so no lock is needed.
Window g_window;

HWND Control(int id) { return GetDlgItem(g_window.handle, id); }

std::string Text(int id) { return NarrowAnsi(ControlText(Control(id))); }

void SetText(int id, const std::string& text) {
  SetWindowTextW(Control(id), WidenAnsi(text).c_str());
}

// The status is a multiline edit control, which breaks lines at CRLF and not at a bare line feed.
void SetStatus(const std::string& text) { SetText(ID_STATUS, WithCrLf(text)); }

std::string Numbers(uint32_t slot, const SlotNumbers& numbers) {
  std::string text = "slot " + std::to_string(slot) + ":";
  for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
    text += std::string(" ") + kSettingNames[i] + "=" + std::to_string(numbers.value[i]);
  }
  return text;
}

// Reads the controls afresh at each call and changes nothing, so callers can ask at any time. A
// band fails either as text that is not a number or as a number CheckSettingValue refuses, and
// both clear valid and bandsReadable.
Form ReadForm() {
  Form form{};
  form.valid = true;
  form.bandsReadable = true;
  // The box shows any LeftOnTop but 0 checked, as the plug-in reads it; a
  // slot read as 49 is unchanged while the box stays checked.
  form.value[SETTING_LEFT_ON_TOP] =
      SendMessageW(Control(ID_LEFT_ON_TOP), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  form.slotChanged =
      form.value[SETTING_LEFT_ON_TOP] != (g_window.loaded.value[SETTING_LEFT_ON_TOP] != 0 ? 1 : 0);
  for (uint32_t b = 0; b < 3; ++b) {
    const uint32_t setting = SETTING_FIRST_BAND + b;
    const std::string text = Text(kBandFields[b]);
    uint32_t value = 0;
    if (!ParseNumber(text, &value)) {
      form.message[b] = NotANumberMessage(text);
      form.slotChanged = true;  // the slot as read shows each band as a number
    } else {
      form.message[b] = CheckSettingValue(setting, value);
      form.slotChanged = form.slotChanged || value != g_window.loaded.value[setting];
    }
    if (!form.message[b].empty()) {
      form.valid = false;
      form.bandsReadable = false;
    }
    form.value[setting] = value;
  }
  form.logOn = SendMessageW(Control(ID_LOG), BM_GETCHECK, 0, 0) == BST_CHECKED;
  form.logChanged = form.logOn != g_window.log.on;
  form.changed = form.slotChanged || form.logChanged;
  // A sum means something only once each band is a usable number. A bad sum clears valid but
  // leaves bandsReadable set, so Apply is off while the picture is still drawn. The message goes
  // beside the band edited last, as that edit most likely caused it.
  if (form.bandsReadable) {
    const std::string sum = CheckBandSum(g_window.slot, &form.value[SETTING_FIRST_BAND]);
    if (!sum.empty()) {
      form.valid = false;
      form.message[g_window.lastBand] = sum;
    }
  }
  return form;
}

void ShowPicture(const Form& form) {
  HWND picture = Control(ID_PICTURE);
  if (!form.bandsReadable || !g_window.frameValid) {
    // An image of no size takes the old picture away, so it does not stand beside fields it no
    // longer matches.
    SetPicture(picture, RgbImage{0, 0, {}});
    SetText(ID_PICTURE_TEXT, !g_window.frameValid
                                 ? "No picture: the frame size is not valid."
                                 : "No picture while a band's value is not valid.");
    return;
  }
  const FrameSettings frame{g_window.frameWidth,
                            g_window.frameHeight,
                            form.value[SETTING_LEFT_ON_TOP] != 0,
                            form.value[SETTING_FIRST_BAND],
                            form.value[SETTING_FIRST_BAND + 1],
                            form.value[SETTING_FIRST_BAND + 2]};
  const SIZE box{Scale(kPictureBox.cx, g_window.dpi), Scale(kPictureBox.cy, g_window.dpi)};
  const SIZE fitted = FitInto(frame.width, frame.height, box);
  SetPicture(picture, ScaledFrame(frame, uint32_t(fitted.cx), uint32_t(fitted.cy)));
  SetText(ID_PICTURE_TEXT, FrameDescription(frame));
}

// A control disabled with the focus on it would leave the keyboard nowhere:
// the focus goes back to the slot chooser, where the window starts (not to
// the next button, which a second press of Space would then press).
void EnableControl(int id, bool enabled) {
  HWND control = Control(id);
  // Asked before the control is disabled, while the answer still tells where the focus was.
  const bool focused = GetFocus() == control;
  EnableWindow(control, enabled);
  if (focused && !enabled) SetFocus(Control(ID_SLOT));
}

bool FolderExists(const std::wstring& folder) {
  // An empty name and a file that is not a folder both count as no folder.
  const DWORD attributes =
      folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Checks every field, says what is wrong beside it, redraws the picture,
// allows Revert only while the fields differ from the settings as read, and
// Apply only while they differ and hold values set would write.
void Refresh() {
  const Form form = ReadForm();
  // A field without a fault has an empty message, which clears what stood beside it before.
  for (uint32_t b = 0; b < 3; ++b) SetText(kBandMessages[b], form.message[b]);
  EnableControl(ID_APPLY, form.valid && form.changed);
  EnableControl(ID_REVERT, form.changed);
  EnableControl(ID_OPEN_FOLDER, FolderExists(g_window.log.folder));
  ShowPicture(form);
}

// Updates the size and the two buttons that depend on it, but not the picture: the caller must see
// to a Refresh afterwards.
void ReadFrameSize() {
  uint32_t width = 0;
  uint32_t height = 0;
  const std::string why = ParseFrameSize(Text(ID_FRAME), &width, &height);
  g_window.frameValid = why.empty();
  if (g_window.frameValid) {
    g_window.frameWidth = width;
    g_window.frameHeight = height;
  }
  SetText(ID_FRAME_MESSAGE, why);
  // Each button needs a valid size and no run of its own under way. CheckDone and ReportDone apply
  // the size condition again when a run ends.
  EnableControl(ID_CHECK, g_window.frameValid && !g_window.checking);
  EnableControl(ID_MAKE_REPORT, g_window.frameValid && !g_window.reporting);
}

// Fills the fields and the notes from the registry as the plug-in reads it.
void LoadSlot(uint32_t slot) {
  // Slot and loaded values are set before the fields, since the Refresh at the end compares the
  // fields with them.
  g_window.slot = slot;
  g_window.loaded = ReadSlotNumbers(slot);
  // Setting an edit field's text sends EN_CHANGE at once. Without this flag, OnCommand would move
  // lastBand and refresh while some fields still held the previous slot's numbers.
  g_window.filling = true;
  SendMessageW(Control(ID_SLOT), CB_SETCURSEL, slot, 0);
  SendMessageW(Control(ID_LEFT_ON_TOP), BM_SETCHECK,
               g_window.loaded.value[SETTING_LEFT_ON_TOP] != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
  for (uint32_t b = 0; b < 3; ++b) {
    SetText(kBandFields[b], std::to_string(g_window.loaded.value[SETTING_FIRST_BAND + b]));
  }
  g_window.filling = false;
  SetText(ID_NOTES, WithCrLf(ShowHeader() + ShowSlot(slot)));
  Refresh();
}

// The log's box and its folder from the registry, as the plug-in reads them.
void LoadLog() {
  g_window.log = ReadLogSettings();
  // BM_SETCHECK sends no BN_CLICKED, so no guard like filling is needed here, and Refresh has to
  // be called below.
  SendMessageW(Control(ID_LOG), BM_SETCHECK, g_window.log.on ? BST_CHECKED : BST_UNCHECKED, 0);
  // The text carries a remark after the path, so it is for display. OpenLogFolder uses
  // g_window.log.folder instead.
  const std::wstring folder =
      g_window.log.folder.empty()
          ? L"no folder: LOCALAPPDATA is not set"
          : g_window.log.folder + (g_window.log.named ? L" (named)" : L" (default)");
  SetWindowTextW(Control(ID_LOG_FOLDER), folder.c_str());
  Refresh();
}

std::string LogWords() {
  if (!g_window.log.on) return "log off";
  return std::string("log on, into the ") + (g_window.log.named ? "named" : "default") +
         " folder " + NarrowAnsi(g_window.log.folder);
}

// The status while Windows asks the user for administrator rights.
void AskingForRights() {
  SetStatus("Writing HKEY_LOCAL_MACHINE needs administrator rights: asking Windows for them...");
}

// Writes whichever of slot and log differs from what was read. True means the write succeeded:
// ConfirmLeaving relies on that before it lets edits go.
bool Apply() {
  const Form form = ReadForm();
  if (!form.valid || !form.changed) return false;
  std::vector<SlotChange> changes;
  if (form.slotChanged) {
    SlotChange change = NoChange(g_window.slot);
    // Once one field differs, all the slot's settings are written as the form holds them. A
    // LeftOnTop read as 49 with its box still checked is therefore written as 1 when just a band
    // was edited.
    for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
      change.action[i] = SettingAction::Write;
      change.value[i] = form.value[i];
    }
    change.createKey = true;
    changes.push_back(change);
  }
  // The box turns the log on or off; a folder named with zqk-config stays.
  LogChange log = NoLogChange();
  // An unchanged box adds nothing to the write, so editing a slot does not touch the log's
  // setting.
  if (form.logChanged) {
    log.log = SettingAction::Write;
    log.logValue = form.logOn ? 1 : 0;
  }
  std::string how;
  std::string why;
  if (!WriteChangesElevatingIfNeeded(g_window.handle, changes, log, AskingForRights, &how, &why)) {
    // The fields are left alone on failure, so the edits can be tried again.
    SetStatus("Not applied: " + why + ".");
    return false;
  }
  std::string readBack;
  // Just the part that was written is read again. The status quotes the registry's answer and not
  // the form, so it shows what was really stored.
  if (form.slotChanged) {
    LoadSlot(g_window.slot);
    readBack = Numbers(g_window.slot, g_window.loaded);
  }
  if (form.logChanged) {
    LoadLog();
    readBack += (readBack.empty() ? "" : "; ") + LogWords();
  }
  SetStatus("Applied" + how + "; read back as the plug-in reads it: " + readBack + ".");
  return true;
}

// Back in the window: what zqk-display-check (or zqk-config) wrote to the
// slot meanwhile replaces fields that hold no change of their own.
void RereadChangedSlot() {
  const SlotNumbers now = ReadSlotNumbers(g_window.slot);
  // Edits under way win over what was written elsewhere. In that case loaded stays as it was too,
  // so the next activation makes the same comparison again.
  if (std::equal(std::begin(now.value), std::end(now.value), std::begin(g_window.loaded.value)) ||
      ReadForm().slotChanged) {
    return;
  }
  LoadSlot(g_window.slot);
  SetStatus("Slot " + std::to_string(g_window.slot) +
            " was written meanwhile; reread as the plug-in reads it: " +
            Numbers(g_window.slot, g_window.loaded) + ".");
}

void Revert() {
  // Both parts are read from the registry again, not restored from memory, so values written by
  // another program show up as well.
  LoadLog();
  LoadSlot(g_window.slot);
  SetStatus("Reread from the registry: " + Numbers(g_window.slot, g_window.loaded) + ".");
}

void Reset() {
  std::string how;
  std::string why;
  // Acts on the registry whatever the fields hold. If it succeeds, LoadSlot replaces any edits in
  // them; if it fails, they stay.
  if (!WriteChangesElevatingIfNeeded(g_window.handle, {ResetChange(g_window.slot)}, NoLogChange(),
                                     AskingForRights, &how, &why)) {
    SetStatus("Not reset: " + why + ".");
    return;
  }
  LoadSlot(g_window.slot);
  SetStatus("Slot " + std::to_string(g_window.slot) + " reset" + how +
            ": its settings are removed, and the plug-in reads each as 0.");
}

std::string IgnoredLines(const ImportPlan& plan) {
  std::string text;
  // Each line starts with its own line feed, so the result can follow a finished sentence and is
  // empty when nothing was ignored.
  for (const std::string& line : plan.ignored) text += "\nignored: " + line;
  return text;
}

void Import() {
  const std::wstring path = AskForFile(
      g_window.handle, false, L"Registry files (*.reg)\0*.reg\0All files\0*.*\0", nullptr, L"reg");
  // No file was chosen, so the status keeps its earlier text.
  if (path.empty()) return;
  ImportPlan plan;
  std::string why;
  if (!LoadImportPlan(NarrowAnsi(path), &plan, &why)) {
    SetStatus("Nothing imported: " + why + ".");
    return;
  }
  // The file loaded but yields nothing to write. The ignored lines then show the user what was
  // passed over.
  if (plan.changes.empty()) {
    SetStatus("Nothing imported: " + NarrowAnsi(path) + " holds no settings of slots 0 to 3." +
              IgnoredLines(plan));
    return;
  }
  std::string how;
  if (!WriteChangesElevatingIfNeeded(g_window.handle, plan.changes, NoLogChange(), AskingForRights,
                                     &how, &why)) {
    SetStatus("Nothing imported: " + why + "." + IgnoredLines(plan));
    return;
  }
  std::string slots;
  for (const SlotChange& change : plan.changes) {
    // Slots 0 and 2 become "0, 2", and the status reads "slots 0, 2".
    slots += (slots.empty() ? "" : ", ") + std::to_string(change.slot);
  }
  // Rereads the slot on show whether or not the file named it, which also replaces edits in its
  // fields.
  LoadSlot(g_window.slot);
  SetStatus("Imported" + how + " from " + NarrowAnsi(path) + ": slot" +
            (plan.changes.size() > 1 ? "s " : " ") + slots + "." + IgnoredLines(plan));
}

void Export() {
  const std::wstring path =
      AskForFile(g_window.handle, true, L"Registry files (*.reg)\0*.reg\0All files\0*.*\0",
                 L"zqk-slots.reg", L"reg");
  if (path.empty()) return;
  std::string message;
  // Taken from the registry, so edits that have not been applied are not in the file.
  if (!WriteFileReplacing(NarrowAnsi(path).c_str(), ExportSlots({0, 1, 2, 3}), &message)) {
    SetStatus("Nothing exported: " + message + ".");
    return;
  }
  SetStatus("Exported slots 0 to 3, as the registry holds them, to " + NarrowAnsi(path) + ".");
}

// A copy of what the check needs, made on the window's thread. Once the thread has started, the
// thread owns it.
struct CheckJob {
  HWND window;
  uint32_t slot;
  uint32_t width;
  uint32_t height;
};

DWORD WINAPI CheckThread(void* parameter) {
  auto* job = static_cast<CheckJob*>(parameter);
  auto* run = new CheckRun(RunSelfCheck(job->slot, job->width, job->height));
  // If the message is posted, CheckDone deletes the run. If it cannot be, for instance because the
  // window is gone, nobody else would.
  if (!PostMessageW(job->window, WM_CHECK_DONE, 0, LPARAM(run))) delete run;
  delete job;
  return 0;
}

std::string CheckWhat() {
  return "slot " + std::to_string(g_window.slot) + " at " + std::to_string(g_window.frameWidth) +
         "x" + std::to_string(g_window.frameHeight);
}

void Check() {
  if (g_window.checking || !g_window.frameValid) return;
  auto* job =
      new CheckJob{g_window.handle, g_window.slot, g_window.frameWidth, g_window.frameHeight};
  HANDLE thread = CreateThread(nullptr, 0, CheckThread, job, 0, nullptr);
  if (thread == nullptr) {
    // No thread took the job over, so it still belongs to this function.
    delete job;
    SetStatus("Check not run: no thread for it.");
    return;
  }
  // Closing the handle does not stop the thread. Its end is learned from WM_CHECK_DONE, so the
  // handle is not needed.
  CloseHandle(thread);
  // Setting this after the thread has started is early enough: WM_CHECK_DONE is a posted message,
  // handled only when this thread is back in its message loop.
  g_window.checking = true;
  EnableControl(ID_CHECK, false);
  std::string text = "Checking " + CheckWhat() + " with zqk-selftest.exe...";
  if (ReadForm().slotChanged) {
    text += " It reads the slot from the registry, not the window's changes.";
  }
  SetStatus(text);
}

void CheckDone(CheckRun* run) {
  g_window.checking = false;
  // The size may have become invalid while the check ran, so the button does not simply come back
  // on.
  EnableControl(ID_CHECK, g_window.frameValid);
  SetStatus("Check of " + CheckWhat() + ": " + CheckSummary(*run) + ".");
  ShowReport(g_window.handle, *run, CheckWhat());
  // ShowReport has made its own copy by now.
  delete run;
}

// Starts zqk-display-check.exe for the slot and leaves it running: the
// status line says so, or why not.
void ShowOnDisplay() {
  const std::string slot = std::to_string(g_window.slot);
  std::string why;
  if (!StartDisplayCheck(g_window.slot, &why)) {
    SetStatus("Not shown: " + why + ".");
    return;
  }
  if (ReadForm().slotChanged) {
    SetStatus("zqk-display-check.exe started for slot " + slot +
              ": it shows the slot as written, not the window's changes; Apply first writes "
              "them (then start it again to try them).");
    return;
  }
  SetStatus("zqk-display-check.exe started for slot " + slot +
            ": it shows the slot on your display; what Enter writes there, this window "
            "rereads when you come back to it.");
}

// Opens `file` as the shell does (or tells the tests' stand-in).
void OpenWithShell(const std::wstring& file, const std::wstring& parameters) {
  // When the variable holds a file name, one line with the file and its parameters is appended
  // there, and the shell is not called.
  const char* standIn = std::getenv(ZQK_SETTINGS_OPENED_VARIABLE);
  if (standIn != nullptr && standIn[0] != '\0') {
    if (FILE* record = std::fopen(standIn, "ab")) {
      std::fputs((NarrowAnsi(file) + " " + NarrowAnsi(parameters) + "\n").c_str(), record);
      std::fclose(record);
    }
    return;
  }
  const INT_PTR result = INT_PTR(ShellExecuteW(g_window.handle, L"open", file.c_str(),
                                               parameters.empty() ? nullptr : parameters.c_str(),
                                               nullptr, SW_SHOWNORMAL));
  // ShellExecuteW signals success by a value above 32.
  if (result <= 32)
    SetStatus("Cannot open " + NarrowAnsi(file) + ": " + SystemErrorText(GetLastError()) + ".");
}

void OpenLogFolder() {
  // The folder may have been removed since the button was enabled. Refresh then disables the
  // button again.
  if (!FolderExists(g_window.log.folder)) {
    Refresh();
    return;
  }
  OpenWithShell(g_window.log.folder, L"");
}

// Carries the request out and the result back in one object. Unlike a CheckJob, it returns to the
// window's thread and is deleted in ReportDone.
struct ReportJob {
  HWND window;
  std::wstring path;
  uint32_t slot;
  uint32_t width;
  uint32_t height;
  ReportRun run;
};

DWORD WINAPI ReportThread(void* parameter) {
  auto* job = static_cast<ReportJob*>(parameter);
  job->run = MakeReport(job->path, job->slot, job->width, job->height);
  // Once posted, the job belongs to ReportDone, and this thread must not touch it again.
  if (!PostMessageW(job->window, WM_REPORT_DONE, 0, LPARAM(job))) delete job;
  return 0;
}

void StartReport() {
  if (g_window.reporting || !g_window.frameValid) return;
  const std::wstring folder = DefaultReportFolder();
  const std::wstring path =
      AskForFile(g_window.handle, true, L"Zip files (*.zip)\0*.zip\0All files\0*.*\0",
                 DefaultReportName().c_str(), L"zip", folder.c_str());
  if (path.empty()) return;
  auto* job = new ReportJob{g_window.handle,      path, g_window.slot, g_window.frameWidth,
                            g_window.frameHeight, {}};
  HANDLE thread = CreateThread(nullptr, 0, ReportThread, job, 0, nullptr);
  if (thread == nullptr) {
    delete job;
    SetStatus("No report made: no thread for it.");
    return;
  }
  CloseHandle(thread);
  g_window.reporting = true;
  EnableControl(ID_MAKE_REPORT, false);
  std::string text = "Making a report of " + CheckWhat() + " with zqk-selftest.exe into " +
                     NarrowAnsi(path) + "...";
  // Counts a pending change of the log's box too, where Check looks at the slot's fields alone.
  if (ReadForm().changed)
    text += " It reads the settings from the registry, not the window's changes.";
  SetStatus(text);
}

void ReportDone(ReportJob* job) {
  g_window.reporting = false;
  EnableControl(ID_MAKE_REPORT, g_window.frameValid);
  if (job->run.written) {
    // Set on success only, so after a failed run Show in folder still leads to the last report
    // that was written.
    g_window.report = job->path;
    EnableControl(ID_SHOW_REPORT, true);
    SetStatus("Report written to " + NarrowAnsi(job->path) +
              ". Show in folder opens its folder with it selected.");
  } else {
    SetStatus("No report made: " + job->run.error + ".");
  }
  delete job;
}

void ShowReportFile() {
  if (g_window.report.empty()) return;
  // With /select, Explorer opens the folder and marks the file. The quotes keep a path with spaces
  // in one piece.
  OpenWithShell(L"explorer.exe", L"/select,\"" + g_window.report + L"\"");
}

// Before the window's changes are dropped: true to go on. Leaving the slot
// drops the slot's changes only; closing, the log's too.
bool ConfirmLeaving(const std::string& action, bool closing) {
  const Form form = ReadForm();
  // Switching slots leaves the log's box as it is, so a pending log change needs no question then.
  if (!form.slotChanged && !(closing && form.logChanged)) return true;
  // Reached only when closing with the log as the sole change, because the test above has let the
  // other cases through.
  if (!form.slotChanged) {
    const std::string text =
        "The log's setting is changed but not applied.\n\nApply it before " + action + "?";
    switch (MessageBoxW(g_window.handle, WidenAnsi(text).c_str(), kTitle,
                        MB_YESNOCANCEL | MB_ICONQUESTION)) {
      case IDYES:
        // If the write fails or the rights are refused, Apply returns false and the window stays,
        // with the edits still in it.
        return Apply();
      case IDNO:
        return true;
      default:
        return false;
    }
  }
  const std::string slot = "Slot " + std::to_string(g_window.slot);
  // Values that Apply would refuse leave just two choices, to drop them or to stay. The second
  // button, Cancel, is the default, so a hasty Enter loses nothing.
  if (!form.valid) {
    const std::string text = slot +
                             " has changes that cannot be applied (see the messages beside "
                             "the fields).\n\nDrop them?";
    return MessageBoxW(g_window.handle, WidenAnsi(text).c_str(), kTitle,
                       MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDOK;
  }
  const std::string text =
      slot + " has changes that are not applied.\n\nApply them before " + action + "?";
  switch (MessageBoxW(g_window.handle, WidenAnsi(text).c_str(), kTitle,
                      MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      // Writes a pending log change along with the slot, if there is one.
      return Apply();
    case IDNO:
      return true;
    default:
      return false;
  }
}

void ChooseSlot() {
  const LRESULT chosen = SendMessageW(Control(ID_SLOT), CB_GETCURSEL, 0, 0);
  // Covers CB_ERR, which is negative, and choosing the same slot again, which must not reload it
  // over the edits.
  if (chosen < 0 || uint32_t(chosen) == g_window.slot) return;
  if (!ConfirmLeaving("switching to slot " + std::to_string(chosen), false)) {
    // The list already shows the new choice when it sends its notification, so staying means
    // putting the old one back. CB_SETCURSEL sends no CBN_SELCHANGE, so this does not call
    // ChooseSlot again.
    SendMessageW(Control(ID_SLOT), CB_SETCURSEL, g_window.slot, 0);
    return;
  }
  LoadSlot(uint32_t(chosen));
  SetStatus("Slot " + std::to_string(chosen) + " read as the plug-in reads it.");
}

void Lay(bool create) {
  HFONT font = MessageFont(g_window.dpi);
  // Comes before the old font is deleted, since the controls use that one until they are given the
  // new. With create false, the existing controls are placed again for a new DPI.
  PlaceControls(g_window.handle, kControls, std::size(kControls), g_window.dpi, font, create);
  if (g_window.font != nullptr) DeleteObject(g_window.font);
  g_window.font = font;
}

void OnCommand(int id, int code) {
  switch (id) {
    case ID_APPLY:
      // Tested again here so that Refresh's decision holds however the command arrives, not just
      // for a mouse click.
      if (IsWindowEnabled(Control(ID_APPLY))) Apply();
      return;
    case ID_CLOSE:
      // Takes the same way as the title bar's close button, so ConfirmLeaving gets to ask.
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
      // Changes made by LoadSlot are skipped: they are not the user's edits and must not decide
      // where the sum's message goes.
      if (code == EN_CHANGE && !g_window.filling) {
        g_window.lastBand = id == ID_TOP ? 0 : id == ID_MIDDLE ? 1 : 2;
        Refresh();
      }
      return;
    case ID_FRAME:
      if (code == CBN_EDITCHANGE || code == CBN_SELCHANGE) {
        if (code == CBN_SELCHANGE) {
          // The edit part takes the chosen item's text only after this.
          const LRESULT item = SendMessageW(Control(ID_FRAME), CB_GETCURSEL, 0, 0);
          std::wstring text(256, L'\0');
          // The buffer must have room for the longest item and its terminating null. The string
          // keeps its 256 characters, and c_str() below ends at the first null.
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
    // Read-only edit fields send this message too, so the notes, the status and the log's folder
    // also arrive here. The test on the id keeps the red to the error messages.
    case WM_CTLCOLORSTATIC: {
      const int id = GetDlgCtrlID(HWND(lParam));
      if (id == ID_TOP_MESSAGE || id == ID_MIDDLE_MESSAGE || id == ID_BOTTOM_MESSAGE ||
          id == ID_FRAME_MESSAGE) {
        HDC dc = HDC(wParam);
        SetTextColor(dc, RGB(192, 0, 0));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        // A system brush belongs to Windows, so it is not deleted anywhere.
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
        // Runs on coming back, not on leaving, which is when another program may have written the
        // slot.
        RereadChangedSlot();
      }
      break;
    case WM_DPICHANGED: {
      // Must be set before Lay and Refresh, which take the font, the positions and the picture's
      // size from it.
      g_window.dpi = HIWORD(wParam);
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      Lay(false);
      Refresh();
      return 0;
    }
    case WM_CLOSE:
      // If the user chooses to stay, returning 0 without DestroyWindow keeps the window open.
      if (ConfirmLeaving("closing", true)) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (g_window.font != nullptr) DeleteObject(g_window.font);
      // Makes GetMessageW in wWinMain return 0, which ends the program's loop.
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool OpenSettingsWindow(HINSTANCE instance, int show) {
  // The up-down class must be registered before Lay creates the controls that use it.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);
  if (!RegisterWindowClass(instance, WindowProc, ZQK_SETTINGS_WINDOW_CLASS,
                           GetSysColorBrush(COLOR_BTNFACE))) {
    return false;
  }
  // Needed by the picture control in kControls, and later by the one in the report window.
  RegisterPictureClass(instance);
  RegisterReportClass(instance);

  // Stays hidden at a token size until the DPI is known, the fields are filled and
  // CenterOnWorkArea has been given the real size.
  HWND window =
      CreateWindowExW(WS_EX_CONTROLPARENT, ZQK_SETTINGS_WINDOW_CLASS, kTitle,
                      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                      CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return false;
  // Control and Lay reach the window through this handle, so it is set before anything else.
  g_window.handle = window;
  g_window.dpi = WindowDpi(window);
  Lay(true);
  LeaveDialogKeysToWindow(Control(ID_NOTES));
  LeaveDialogKeysToWindow(Control(ID_STATUS));

  // Added in order, so that an item's index equals its slot number. LoadSlot and ChooseSlot use
  // the one as the other.
  for (uint32_t slot = 0; slot < 4; ++slot) {
    SendMessageW(Control(ID_SLOT), CB_ADDSTRING, 0, LPARAM(std::to_wstring(slot).c_str()));
  }
  for (int b = 0; b < 3; ++b) {
    // Counts on each up-down's id being one above its edit field's id. The range limits the
    // arrows; typed numbers are checked by ReadForm.
    SendMessageW(Control(kBandFields[b] + 1), UDM_SETRANGE32, 0, LPARAM(ROW_MAP_CAPACITY));
  }
  // ParseFrameSize accepts the remark in parentheses, so this item can be chosen and read like the
  // plain sizes.
  const std::wstring primary = std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L"x" +
                               std::to_wstring(GetSystemMetrics(SM_CYSCREEN)) +
                               L" (primary display)";
  SendMessageW(Control(ID_FRAME), CB_ADDSTRING, 0, LPARAM(primary.c_str()));
  for (const char* size : kFrameSizes) {
    SendMessageW(Control(ID_FRAME), CB_ADDSTRING, 0, LPARAM(WidenAnsi(size).c_str()));
  }
  SendMessageW(Control(ID_FRAME), CB_SETCURSEL, 0, 0);
  // CB_SETCURSEL sends no notification, so the size is read here by hand, and before the first
  // picture is drawn from it.
  ReadFrameSize();
  // There is no report to show until ReportDone has seen one written.
  EnableWindow(Control(ID_SHOW_REPORT), FALSE);
  LoadLog();
  // Comes after LoadLog, whose Refresh ran with the band fields still empty. The Refresh in
  // LoadSlot replaces those messages before the window is shown.
  LoadSlot(0);
  SetStatus(
      "Slot 0 read as the plug-in reads it. Apply writes the slot's four values to "
      "HKEY_LOCAL_MACHINE.");

  CenterOnWorkArea(window, OuterSize(window, kClientWidth, kClientHeight, g_window.dpi));
  ShowWindow(window, show);
  UpdateWindow(window);
  SetFocus(Control(ID_SLOT));
  return true;
}
