// The plug-in's opt-in log as the tools see it: its two values in the slots'
// parent key, the rules a folder for it must meet, the folder it goes to, and
// the text of `zqk-config log show`.
#pragma once

#include <cstdint>
#include <string>

// REG_DWORD: 0 off, anything else on.
constexpr const char* kLogValueName = "Log";
// REG_SZ: the folder; missing or empty, the default folder.
constexpr const char* kLogFolderValueName = "LogFolder";
// Set and not empty, it turns the log on into the folder it names, over the
// registry, for the processes it is set in.
constexpr const char* kLogEnvironmentVariable = "ZQK60OU_DD8_LOG";

// A log file's full path must fit in this many characters.
constexpr uint32_t kLogPathLimit = 259;
// The longest name the plug-in gives a log file: an executable name cut to
// 64, "-YYYYMMDD-HHMMSS-", a process id of up to 10 digits, "-9" and ".log".
constexpr uint32_t kLongestLogFileName = 64 + 17 + 10 + 2 + 4;

// Why `folder` cannot take log files named up to `fileNameLength`
// characters, worded to follow the folder's name ("is not a full path: ..."),
// or empty when it can: a full path (X:\ or \\server\share\), no device path
// (\\?\, \\.\), no component that is a reserved device name, short enough
// for folder + '\' + file name, and an existing folder.
std::string DescribeLogFolderProblem(const std::wstring& folder, uint32_t fileNameLength);

// `folder` without a trailing backslash, unless it is a drive's root (X:\).
std::wstring WithoutTrailingBackslash(const std::wstring& folder);

// %LOCALAPPDATA%\ZQK60OU_DD8 of the user running the tool; empty when
// LOCALAPPDATA is not set.
std::wstring DefaultLogFolder();

struct LogSettings {
  bool on;              // "Log" reads as anything but 0, as the plug-in reads it
  bool named;           // "LogFolder" holds a folder
  std::wstring folder;  // the named folder, or else the default (empty when there is none)
};
LogSettings ReadLogSettings();

// Makes and removes a uniquely named file in `folder`; false with why not.
bool FolderTakesFiles(const std::wstring& folder, std::string* why);

// The newest *.log in `folder` by last-write time, as a full path; empty
// when there is none.
std::wstring NewestLogFile(const std::wstring& folder);

// The lines of `zqk-config log show`:
//   log: on|off
//   folder: PATH (default|named)
//   writable: yes|no (REASON)
//   newest: PATH|none
//   environment: ZQK60OU_DD8_LOG=VALUE      (only when it is set) and a note
std::string LogShowText();
