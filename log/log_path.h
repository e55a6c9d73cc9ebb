// Where the log may go: the checks a folder must pass before anything is
// made in it, and the log file's name.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// A full path of a log file, its terminator included; and the most
// characters (UTF-16 units, as Windows counts them) such a path may have.
constexpr uint32_t LOG_PATH_CAPACITY = 1024;
constexpr uint32_t LOG_PATH_MAX_CHARACTERS = 259;

// The executable's name as it appears in a file name: at most this many
// bytes before a leading '_' is added.
constexpr uint32_t LOG_EXE_STEM_MAX = 64;
constexpr uint32_t LOG_EXE_STEM_CAPACITY = LOG_EXE_STEM_MAX + 2;

// Why the log cannot go somewhere; LOG_FOLDER_USABLE when it can.
enum LogFolderProblem : uint32_t {
  LOG_FOLDER_USABLE = 0,
  LOG_FOLDER_RELATIVE,       // does not start "X:\" or "\\server\share"
  LOG_FOLDER_DEVICE_PATH,    // "\\?\" or "\\.\"
  LOG_FOLDER_RESERVED_NAME,  // a component is CON, NUL, COM1, ...
  LOG_FOLDER_TOO_LONG,       // the file's full path would pass 259 characters
  LOG_FOLDER_MISSING,
  LOG_FOLDER_NOT_A_FOLDER,  // names a file
  LOG_FOLDER_UNREACHABLE,
  LOG_FOLDER_NO_DEFAULT,     // no folder named and no default folder
  LOG_FOLDER_UNREADABLE,     // the registry's folder value is not a string that fits
  LOG_FOLDER_CREATE_FAILED,  // the file could not be created
  LOG_FOLDER_NAMES_TAKEN,    // the file's name and its -2 ... -9 forms all exist
  LOG_FOLDER_WRITE_FAILED,   // a write failed (disk full, read-only)
  LOG_FOLDER_SIZE_LIMIT,     // the file reached its limit
};

// "relative", "device-path", ...; "usable" for LOG_FOLDER_USABLE.
const char* LogFolderProblemToString(LogFolderProblem problem);

// True when `name` (one path component, `length` bytes) is a reserved
// device name: CON PRN AUX NUL COM1-9 LPT1-9 in any case, alone or before
// an extension.
bool IsReservedDeviceName(const char* name, uint32_t length);

// The checks made on the folder's text alone: absolute, not a device
// path, no reserved component, and room left for the shortest log file
// name (FormatLogFilePath checks the name itself).
LogFolderProblem CheckLogFolderText(const char* folder);

// CheckLogFolderText, then what the folder is on disk.
LogFolderProblem CheckLogFolder(const char* folder);

// The executable's name for a file name: ".exe" (any case) dropped, cut to
// LOG_EXE_STEM_MAX bytes, every byte outside A-Z a-z 0-9 . _ - made '_',
// and '_' put first when the result is a reserved name or starts with '.'
// (or is empty). `stem` holds LOG_EXE_STEM_CAPACITY bytes.
void LogExecutableStem(const char* executable, char* stem);

// "<folder>\<stem>-<YYYYMMDD>-<HHMMSS>-<pid>[-<copy>].log" into `path` of
// LOG_PATH_CAPACITY bytes; `copy` 1 is the plain name, 2 to 9 add "-<copy>".
// False when the path would pass LOG_PATH_MAX_CHARACTERS.
bool FormatLogFilePath(const char* folder, const char* stem, const CalendarTime& started,
                       uint32_t processId, uint32_t copy, char* path);

// Characters of a UTF-8 path as Windows counts them (UTF-16 units).
uint32_t PathCharacters(const char* path);
