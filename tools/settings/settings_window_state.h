// What the settings window's files share: its state, the fields as read, and
// the helpers every command uses. The window's messages are
// settings_window.cpp's, its controls' places settings_layout.cpp's, the
// fields settings_form.cpp's, the commands that read or write the registry
// registry_commands.cpp's, and those that run another program
// program_commands.cpp's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "tools/settings/control_ids.h"
#include "tools/slots/log_settings.h"
#include "tools/slots/slot_key.h"
#include "zqk_version.h"

constexpr UINT WM_CHECK_DONE = WM_APP + 1;
constexpr UINT WM_REPORT_DONE = WM_APP + 2;
constexpr int kClientWidth = 860;
constexpr int kClientHeight = 428;
// At 96 DPI: where the layout puts the picture, and what the frame is fitted
// into.
constexpr SIZE kPictureBox{344, 210};
constexpr const wchar_t* kTitle = L"ZQK60OU_DD8 Settings " ZQK_VERSION;

constexpr int kBandFields[3] = {ID_TOP, ID_MIDDLE, ID_BOTTOM};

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
  SlotNumbers loaded{};
  int lastBand = 2;      // the band field edited last, where the sum's message goes
  bool filling = false;  // the fields are being set from the registry
  bool checking = false;
  uint32_t frameWidth = 1920;
  uint32_t frameHeight = 1080;
  bool frameValid = true;
  LogSettings log{};  // as last read
  bool reporting = false;
  std::wstring report;  // the last report written, for Show in folder
};

extern Window g_window;

struct CheckRun;
struct ReportJob;

// settings_window.cpp: the controls by identifier.
HWND Control(int id);
std::string Text(int id);
void SetText(int id, const std::string& text);
void SetStatus(const std::string& text);
void EnableControl(int id, bool enabled);

// settings_layout.cpp
void LayControls(bool create);
void PrepareControls();

// settings_form.cpp
Form ReadForm();
void Refresh();
void ReadFrameSize();
void LoadSlot(uint32_t slot);
void LoadLog();
bool FolderExists(const std::wstring& folder);

// registry_commands.cpp
bool Apply();
void Revert();
void Reset();
void Import();
void Export();
void RereadChangedSlot();
bool ConfirmLeaving(const std::string& action, bool closing);
void ChooseSlot();

// program_commands.cpp
void Check();
void CheckDone(CheckRun* run);
void ShowOnDisplay();
void OpenLogFolder();
void StartReport();
void ReportDone(ReportJob* job);
void ShowReportFile();
