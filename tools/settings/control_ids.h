// The window's classes and its controls' identifiers, which the tests drive
// it by.
#pragma once

#define ZQK_SETTINGS_WINDOW_CLASS L"ZqkSettingsWindow"
#define ZQK_REPORT_WINDOW_CLASS L"ZqkSettingsReport"
#define ZQK_PICTURE_CLASS L"ZqkFramePicture"

enum SettingsControl : int {
  // IDOK and IDCANCEL, so Enter applies and Esc closes.
  ID_APPLY = 1,
  ID_CLOSE = 2,
  ID_SLOT_LABEL = 100,
  ID_SLOT,
  ID_LEFT_ON_TOP,
  ID_TOP_LABEL,
  ID_TOP,
  ID_TOP_UPDOWN,
  ID_TOP_MESSAGE,
  ID_MIDDLE_LABEL,
  ID_MIDDLE,
  ID_MIDDLE_UPDOWN,
  ID_MIDDLE_MESSAGE,
  ID_BOTTOM_LABEL,
  ID_BOTTOM,
  ID_BOTTOM_UPDOWN,
  ID_BOTTOM_MESSAGE,
  ID_FRAME_LABEL,
  ID_FRAME,
  ID_FRAME_MESSAGE,
  ID_PICTURE,
  ID_PICTURE_TEXT,
  ID_NOTES_LABEL,
  ID_NOTES,
  ID_REVERT,
  ID_RESET,
  ID_IMPORT,
  ID_EXPORT,
  ID_CHECK,
  ID_LOG,
  ID_LOG_FOLDER,
  ID_OPEN_FOLDER,
  ID_MAKE_REPORT,
  ID_SHOW_REPORT,
  ID_SHOW_ON_DISPLAY,
  ID_STATUS,
  // The report of Check...
  ID_REPORT_SUMMARY = 200,
  ID_REPORT_TEXT,
  ID_REPORT_PICTURE,
  ID_REPORT_SAVE,
};

// The file dialogs' stand-in for tests: when this variable names a file,
// Import..., Export..., Save report... and Make a report... use it without
// asking.
#define ZQK_SETTINGS_FILE_VARIABLE "ZQK_SETTINGS_FILE"
// The shell's stand-in for tests: when this variable names a file, Open
// folder and Show in folder add what they would open to it as a line
// ("FILE PARAMETERS") instead of opening it.
#define ZQK_SETTINGS_OPENED_VARIABLE "ZQK_SETTINGS_OPENED"
// The tests' stand-in for a Windows that refuses the window's own writes:
// "decline" as if the administrator prompt were declined, "accept" to start
// the elevated write for real.
#define ZQK_SETTINGS_ELEVATION_VARIABLE "ZQK_SETTINGS_ELEVATION"
