// The log's life in the process: turned on and off by the switch at each
// initialisation, and off for good once anything about its file fails.
#include "log/log.h"

#include "log/log_file.h"
#include "log/log_switch.h"
#include "log/log_text.h"
#include "log/log_writer.h"
#include "platform/spin_lock.h"
#include "zqk_version.h"

// Changed only under g_lock but read without it, so it is a quick hint: a frame that saw true may
// still find the file closed, and LogOpenLocked decides.
std::atomic<bool> g_logOn;

namespace {

// Guards the variables below and the tables of the frame log.
SpinLock g_lock;
LogFile g_file;
// Raised for each file opened and each test reset, so that a device reference learnt earlier can
// be told from a current one.
uint32_t g_generation;
bool g_offForGood;  // a folder, file or write failed, or the limit was reached
LogFolderProblem g_problem;
uint64_t g_lastSummary;
// Filled before the file is created, because the file's name is built from it; the header then
// repeats the same values.
ProcessIdentity g_process;

// Reached with the file open, already closed or not created, which LogFileClose accepts. Only
// LogResetForTests clears g_offForGood again.
void TurnOffForGoodLocked(LogFolderProblem problem) {
  LogFileClose(&g_file);
  g_logOn.store(false, std::memory_order_release);
  g_offForGood = true;
  g_problem = problem;
}

void WordOrNone(LogLine* line, const char* key, const char* value) {
  LogLineWord(line, key, value[0] == '\0' ? "none" : value);
}

// A module that is not loaded, or has no version, reads none, so both keys are present in every
// header.
void ModuleWords(LogLine* line, const char* key, const char* versionKey,
                 const ModuleIdentity& module) {
  WordOrNone(line, key, module.loaded ? module.path : "");
  char version[32];
  LogText text = LogTextOver(version, sizeof version);
  if (module.loaded && module.hasVersion) LogTextAppendVersion(&text, module.version);
  WordOrNone(line, versionKey, version);
}

bool WriteHeaderLocked() {
  SystemIdentity system{};
  DescribeSystem(&system);
  LogLine line;
  LogLineStart(&line, "header");
  LogLineUnsigned(&line, "format", 1);
  LogLineWord(&line, "plugin", ZQK_VERSION);
  LogLineWord(&line, "exe", g_process.executable);
  LogLineUnsigned(&line, "pid", g_process.processId);
  char started[LOG_TIME_TEXT_CAPACITY];
  FormatLogTime(g_process.started, started);
  LogLineWord(&line, "started", started);
  char windows[40];
  LogText text = LogTextOver(windows, sizeof windows);
  LogTextAppendDecimal(&text, system.windowsMajor);
  LogTextAppendChar(&text, '.');
  LogTextAppendDecimal(&text, system.windowsMinor);
  LogTextAppendChar(&text, '.');
  LogTextAppendDecimal(&text, system.windowsBuild);
  LogLineWord(&line, "windows", windows);
  // The text fields are ended by force before they are read as strings, so a filled field cannot
  // run past its array.
  system.wineVersion[sizeof system.wineVersion - 1] = '\0';
  WordOrNone(&line, "wine", system.wineVersion);
  system.d3d8.path[sizeof system.d3d8.path - 1] = '\0';
  system.d3d9.path[sizeof system.d3d9.path - 1] = '\0';
  ModuleWords(&line, "d3d8", "d3d8_version", system.d3d8);
  ModuleWords(&line, "d3d9", "d3d9_version", system.d3d9);
  return LogWriteLocked(&line);
}

// Each step runs only while the problem is still LOG_FOLDER_USABLE, so the first thing to go wrong
// is the one recorded.
void TurnOnLocked(const LogSwitch& wanted) {
  LogFolderProblem problem = wanted.problem;
  if (problem == LOG_FOLDER_USABLE) problem = CheckLogFolder(wanted.folder);
  if (problem == LOG_FOLDER_USABLE) {
    g_process = ProcessIdentity{};
    DescribeProcess(&g_process);
    g_process.executable[sizeof g_process.executable - 1] = '\0';
    problem = LogFileCreate(&g_file, wanted.folder, g_process);
  }
  if (problem != LOG_FOLDER_USABLE) {
    TurnOffForGoodLocked(problem);
    return;
  }
  // From here references learnt for an earlier file are refused, and the tables are emptied to
  // match.
  ++g_generation;
  FrameLogResetLocked();
  if (!WriteHeaderLocked()) return;  // the failed write turned it off
  // Puts the first periodic summary a full period after the start.
  g_lastSummary = ClockMicroseconds();
  // Comes last: the release pairs with the acquire in LogIsOn, so a hook that sees true finds the
  // file open and its header written.
  g_logOn.store(true, std::memory_order_release);
}

}  // namespace

void LogLock() { AcquireSpinLock(&g_lock); }
void LogUnlock() { ReleaseSpinLock(&g_lock); }

// Both tests are needed: after a turn-off the generation is unchanged but the file is gone, and
// after a new turn-on a file is open but under another generation.
bool LogOpenLocked(uint32_t generation) {
  return g_file.file != nullptr && generation == g_generation;
}

uint32_t LogGenerationLocked() { return g_generation; }

// The line carries the time at which it was begun, not written.
void LogLineStart(LogLine* line, const char* event) {
  CalendarTime now{};
  ClockWallTime(&now);
  LogLineBegin(line, now, CurrentThreadId(), event);
}

// False means that the line is not in the file and that none is open any more. A line over the
// limit is replaced by the stopped line and also gives false.
bool LogWriteLocked(LogLine* line) {
  if (g_file.file == nullptr) return false;
  LogLineFinish(line);
  switch (LogFileWrite(&g_file, *line)) {
    case LOG_WRITE_DONE:
      return true;
    case LOG_WRITE_STOPPED:
      TurnOffForGoodLocked(LOG_FOLDER_SIZE_LIMIT);
      return false;
    case LOG_WRITE_FAILED:
      break;
  }
  TurnOffForGoodLocked(LOG_FOLDER_WRITE_FAILED);
  return false;
}

uint64_t LogLastSummaryLocked() { return g_lastSummary; }
void LogSetLastSummaryLocked(uint64_t clock) { g_lastSummary = clock; }

void LogApplySwitch() {
  // The environment and the registry are read before the lock is taken.
  LogSwitch wanted;
  ReadLogSwitch(&wanted);
  LogLock();
  // With a file already open, a switch that is still on changes nothing, even if it names another
  // folder.
  if (!wanted.on) {
    // Turned off: the file ends here, and a later turn-on makes a new one.
    if (g_file.file != nullptr) {
      // g_offForGood stays false here, which is what lets a later initialisation turn the log on
      // again.
      g_logOn.store(false, std::memory_order_release);
      LogFileClose(&g_file);
    }
  } else if (!g_offForGood && g_file.file == nullptr) {
    TurnOnLocked(wanted);
  }
  LogUnlock();
}

// The file stays open, so frames after a new initialisation go on in it with their counts kept.
void LogDeinitialize() {
  LogLock();
  if (g_file.file != nullptr) {
    FrameLogSummariesLocked("deinitialize");
    g_lastSummary = ClockMicroseconds();
  }
  LogUnlock();
}

LogFolderProblem LogLastProblem() {
  LogLock();
  const LogFolderProblem problem = g_problem;
  LogUnlock();
  return problem;
}

void LogCurrentPath(char* path, uint32_t capacity) {
  LogLock();
  LogText text = LogTextOver(path, capacity);
  // The path outlives the closing of the file, so the handle decides whether it is given.
  if (g_file.file != nullptr) LogTextAppend(&text, g_file.path);
  LogUnlock();
}

void LogResetForTests() {
  LogLock();
  g_logOn.store(false, std::memory_order_release);
  LogFileClose(&g_file);
  g_offForGood = false;
  g_problem = LOG_FOLDER_USABLE;
  g_lastSummary = 0;
  // Raised, not set back to zero, so references handed out before the reset stay invalid.
  ++g_generation;
  FrameLogResetLocked();
  LogUnlock();
}
