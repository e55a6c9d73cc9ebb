// The fields: filled from the registry as the plug-in reads it, checked as
// zqk-config set checks them, with each band's message beside it, the
// picture they make, and the buttons they allow.
#include <string>

#include "tools/settings/frame_picture.h"
#include "tools/settings/settings_window_state.h"
#include "tools/settings/text.h"
#include "tools/settings/window_kit.h"
#include "tools/slots/setting_rules.h"
#include "tools/slots/show.h"

namespace {

constexpr int kBandMessages[3] = {ID_TOP_MESSAGE, ID_MIDDLE_MESSAGE, ID_BOTTOM_MESSAGE};

void ShowPicture(const Form& form) {
  HWND picture = Control(ID_PICTURE);
  if (!form.bandsReadable || !g_window.frameValid) {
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

}  // namespace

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
  if (form.bandsReadable) {
    const std::string sum = CheckBandSum(g_window.slot, &form.value[SETTING_FIRST_BAND]);
    if (!sum.empty()) {
      form.valid = false;
      form.message[g_window.lastBand] = sum;
    }
  }
  return form;
}

bool FolderExists(const std::wstring& folder) {
  const DWORD attributes =
      folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Checks every field, says what is wrong beside it, redraws the picture,
// allows Revert only while the fields differ from the settings as read, and
// Apply only while they differ and hold values set would write.
void Refresh() {
  const Form form = ReadForm();
  for (uint32_t b = 0; b < 3; ++b) SetText(kBandMessages[b], form.message[b]);
  EnableControl(ID_APPLY, form.valid && form.changed);
  EnableControl(ID_REVERT, form.changed);
  EnableControl(ID_OPEN_FOLDER, FolderExists(g_window.log.folder));
  ShowPicture(form);
}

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
  EnableControl(ID_CHECK, g_window.frameValid && !g_window.checking);
  EnableControl(ID_MAKE_REPORT, g_window.frameValid && !g_window.reporting);
}

// Fills the fields and the notes from the registry as the plug-in reads it.
void LoadSlot(uint32_t slot) {
  g_window.slot = slot;
  g_window.loaded = ReadSlotNumbers(slot);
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
  SendMessageW(Control(ID_LOG), BM_SETCHECK, g_window.log.on ? BST_CHECKED : BST_UNCHECKED, 0);
  const std::wstring folder =
      g_window.log.folder.empty()
          ? L"no folder: LOCALAPPDATA is not set"
          : g_window.log.folder + (g_window.log.named ? L" (named)" : L" (default)");
  SetWindowTextW(Control(ID_LOG_FOLDER), folder.c_str());
  Refresh();
}
