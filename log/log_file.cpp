/*
 * Creates, fills and closes one log file, counting its bytes so that it stays within a fixed
 * limit. Whatever ends the writing also closes the file, so a null handle means there is nothing
 * to write to.
 */
#include "log/log_file.h"

namespace {

// CreateFile's answers for a name that is taken.
constexpr int32_t kErrorFileExists = 80;
constexpr int32_t kErrorAlreadyExists = 183;

// Room kept at the end of the file for the stopped line, so that the file
// never passes its limit.
constexpr uint64_t kStoppedLineRoom = 128;

}  // namespace

// Tries copy numbers 1 to 9, moving on only when the name is taken; any other error ends the
// search. On failure the path is left empty.
LogFolderProblem LogFileCreate(LogFile* log, const char* folder, const ProcessIdentity& process) {
  log->file = nullptr;
  log->bytes = 0;
  char stem[LOG_EXE_STEM_CAPACITY];
  LogExecutableStem(process.executable, stem);
  for (uint32_t copy = 1; copy <= 9; ++copy) {
    if (!FormatLogFilePath(folder, stem, process.started, process.processId, copy, log->path)) {
      log->path[0] = '\0';
      return LOG_FOLDER_TOO_LONG;
    }
    const int32_t status = FileCreateNew(log->path, &log->file);
    if (status == 0 && log->file != nullptr) return LOG_FOLDER_USABLE;
    log->file = nullptr;
    if (status != kErrorFileExists && status != kErrorAlreadyExists) {
      log->path[0] = '\0';
      return LOG_FOLDER_CREATE_FAILED;
    }
  }
  log->path[0] = '\0';
  return LOG_FOLDER_NAMES_TAKEN;
}

LogWriteResult LogFileWrite(LogFile* log, const LogLine& line) {
  if (log->file == nullptr) return LOG_WRITE_FAILED;
  // A line ending exactly 128 bytes before the limit is still written; one byte more brings the
  // stopped line instead.
  if (log->bytes + line.length + kStoppedLineRoom <= LOG_FILE_LIMIT_BYTES) {
    if (FileWrite(log->file, line.bytes, line.length) != 0) {
      LogFileClose(log);
      return LOG_WRITE_FAILED;
    }
    log->bytes += line.length;
    return LOG_WRITE_DONE;
  }
  LogLine stopped;
  // Reuses the time and thread of the line that did not fit.
  LogLineBegin(&stopped, line.time, line.thread, "stopped");
  LogLineWord(&stopped, "reason", "size-limit");
  LogLineUnsigned(&stopped, "bytes", log->bytes);
  LogLineFinish(&stopped);
  const bool written = FileWrite(log->file, stopped.bytes, stopped.length) == 0;
  if (written) log->bytes += stopped.length;
  LogFileClose(log);
  return written ? LOG_WRITE_STOPPED : LOG_WRITE_FAILED;
}

// Clearing the handle makes a second call harmless.
void LogFileClose(LogFile* log) {
  if (log->file != nullptr) FileClose(log->file);
  log->file = nullptr;
}
