// The log file: made new in its folder, written a whole line at a time, and
// never past its limit. A write that fails, or the limit, ends the file.
#pragma once

#include <cstdint>

#include "log/log_line.h"
#include "log/log_path.h"

constexpr uint64_t LOG_FILE_LIMIT_BYTES = 1048576;

struct LogFile {
  PlatformFile* file;  // null when none is open
  uint64_t bytes;      // written to it so far
  char path[LOG_PATH_CAPACITY];
};

// Creates "<folder>\<exe>-<date>-<time>-<pid>.log" from the process's start
// and id, never opening a file that exists: a taken name is tried again
// with "-2" to "-9". `folder` has passed CheckLogFolder. Returns
// LOG_FOLDER_USABLE with the file open, or why no file was made.
LogFolderProblem LogFileCreate(LogFile* log, const char* folder, const ProcessIdentity& process);

enum LogWriteResult : uint32_t {
  LOG_WRITE_DONE,     // the line is in the file
  LOG_WRITE_STOPPED,  // the limit: "event=stopped" was written in its place, the file closed
  LOG_WRITE_FAILED,   // the write failed; the file is closed
};

// Writes the finished `line` whole, or at the limit the one stopped line.
LogWriteResult LogFileWrite(LogFile* log, const LogLine& line);

void LogFileClose(LogFile* log);
