/*
 * Applies registry changes directly first and, if access is denied with everything restored,
 * repeats them through an elevated copy of this program. The window's side encodes each change as
 * a command-line word, creates named shared memory, starts the copy and waits; the copy decodes
 * the words, applies them, and leaves a message in that memory before it exits. The exit status
 * decides the outcome and the message only explains it. Encoders and decoders must therefore
 * change together, and the memory's handle must stay open until the message has been read.
 */
#include "tools/settings/elevated_write.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/common/system_error.h"
#include "tools/common/wide_text.h"
#include "tools/settings/control_ids.h"

namespace {

// These are exit statuses that cross the process boundary: RunElevatedWrite returns them, and
// WriteElevated takes anything but kWritten as a refusal.
constexpr int kWritten = 0;
constexpr int kRefused = 1;
constexpr int kBadCommandLine = 2;

// Accepts digits only, with no sign or space, and leaves `value` alone on failure. Ten digits
// cannot overflow the 64-bit sum, so the range is checked once at the end: 4294967295 passes,
// 4294967296 does not.
bool ParseDecimal(const std::string& text, uint32_t* value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + uint64_t(c - '0');
  }
  if (number > 0xFFFFFFFFu) return false;
  *value = uint32_t(number);
  return true;
}

// The elevated copy hands its message back through memory that the window's
// process creates and names, never through a file: a file in a folder the
// user's own programs can write could be swapped for a link, and an
// administrator's process would then write wherever it pointed.
constexpr DWORD kResultBytes = 64 * 1024;  // a length, then the message
// RunElevatedWrite refuses a name that does not begin with this prefix. "Local\" places the name
// in the session's own namespace.
constexpr char kResultPrefix[] = "Local\\zqk-settings-result-";

// A name no other run uses: this process and the moment it asks.
std::string ResultName() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return kResultPrefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(now.QuadPart);
}

// Returns "" when the copy never wrote anything, because fresh mapping memory is zeroed and so
// reads as length 0.
std::string ReadResult(HANDLE mapping) {
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, kResultBytes);
  if (view == nullptr) return "";
  uint32_t length = 0;
  std::memcpy(&length, view, sizeof length);
  // The length comes from another process, so one above 65532, the room left after the 4-byte
  // length, is dropped rather than read past the view.
  if (length > kResultBytes - sizeof length) length = 0;
  std::string message(static_cast<const char*>(view) + sizeof length, length);
  UnmapViewOfFile(view);
  return message;
}

// Failure is silent: the exit status still reaches the window's side, which then words its own
// message from it. A message longer than 65532 bytes is cut to fit.
void WriteResult(const std::string& name, const std::string& message) {
  HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, WidenAnsi(name).c_str());
  if (mapping == nullptr) return;
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kResultBytes);
  if (view != nullptr) {
    const uint32_t length =
        uint32_t(message.size() < kResultBytes - 4 ? message.size() : kResultBytes - 4);
    std::memcpy(view, &length, sizeof length);
    std::memcpy(static_cast<char*>(view) + sizeof length, message.data(), length);
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
}

// Every write refused, as the tests' stand-in for a Windows that wants
// administrator rights.
class RefusedWrites : public RegistryWrites {
 public:
  long CreateKey(const std::string&) override { return ERROR_ACCESS_DENIED; }
  long SetValue(const std::string&, const std::wstring&, uint32_t,
                const std::vector<uint8_t>&) override {
    return ERROR_ACCESS_DENIED;
  }
  long DeleteValue(const std::string&, const std::wstring&) override { return ERROR_ACCESS_DENIED; }
  long DeleteKey(const std::string&) override { return ERROR_ACCESS_DENIED; }
};

}  // namespace

// Slot 2 with keep, write 16, remove, keep and createKey set becomes "2:k,w16,r,k:c". The word
// holds no spaces or quotes, so it goes on the command line unquoted.
std::string EncodeChange(const SlotChange& change) {
  std::string word = std::to_string(change.slot) + ":";
  for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
    if (i > 0) word += ",";
    switch (change.action[i]) {
      case SettingAction::Keep:
        word += "k";
        break;
      case SettingAction::Remove:
        word += "r";
        break;
      case SettingAction::Write:
        word += 'w';
        word += std::to_string(change.value[i]);
        break;
    }
  }
  word += ":";
  if (change.createKey) word += "c";
  if (change.deleteKeyIfEmpty) word += "d";
  if (!change.createKey && !change.deleteKeyIfEmpty) word += "-";
  return word;
}

// Strict inverse of EncodeChange. `change` may be partly filled when this returns false, so
// callers must discard it then.
bool DecodeChange(const std::string& word, SlotChange* change) {
  const size_t first = word.find(':');
  const size_t last = word.rfind(':');
  // The first colon at index 1 forces a one-digit slot, 0 to 3, and a second, separate colon must
  // follow.
  if (first != 1 || last == first || word[0] < '0' || word[0] > '3') return false;
  *change = NoChange(uint32_t(word[0] - '0'));
  // The added comma ends the last action like the others, so the loop needs no special case for
  // it.
  std::string actions = word.substr(first + 1, last - first - 1) + ",";
  uint32_t i = 0;
  for (size_t at = 0; at < actions.size(); ++i) {
    const size_t comma = actions.find(',', at);
    const std::string action = actions.substr(at, comma - at);
    at = comma + 1;
    // Stops an extra action before it can index past the arrays; too few are caught after the loop
    // by comparing `i` with the count.
    if (i >= CONFIG_SETTING_COUNT || action.empty()) return false;
    if (action == "k") {
      change->action[i] = SettingAction::Keep;
    } else if (action == "r") {
      change->action[i] = SettingAction::Remove;
    } else if (action[0] == 'w' && ParseDecimal(action.substr(1), &change->value[i])) {
      change->action[i] = SettingAction::Write;
    } else {
      return false;
    }
  }
  const std::string flags = word.substr(last + 1);
  if (i != CONFIG_SETTING_COUNT) return false;
  if (flags == "-") return true;
  // Order matters: "dc" is refused, since EncodeChange puts c first.
  if (flags != "c" && flags != "d" && flags != "cd") return false;
  change->createKey = flags.find('c') != std::string::npos;
  change->deleteKeyIfEmpty = flags.find('d') != std::string::npos;
  return true;
}

// The folder goes as hex so that spaces, quotes and colons in a path cannot split the word. Log
// value 2 with folder "C:" becomes "log:w2:s0043003A".
std::string EncodeLogChange(const LogChange& change) {
  std::string word = "log:";
  if (change.log == SettingAction::Write) {
    word += 'w';
    word += std::to_string(change.logValue);
  } else {
    word += 'k';
  }
  word += ':';
  if (change.folder == SettingAction::Write) {
    word += "s";
    for (wchar_t c : change.folderValue) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", unsigned(c) & 0xFFFF);
      word += hex;
    }
  } else {
    word += change.folder == SettingAction::Remove ? "r" : "k";
  }
  return word;
}

// Starts from no change, so a "k" needs no action of its own. As with DecodeChange, `change` may
// be half filled on false.
bool DecodeLogChange(const std::string& word, LogChange* change) {
  *change = NoLogChange();
  // The search starts behind the colon of "log:", so it finds the one between the two fields.
  const size_t colon = word.find(':', 4);
  if (word.rfind("log:", 0) != 0 || colon == std::string::npos) return false;
  const std::string log = word.substr(4, colon - 4);
  const std::string folder = word.substr(colon + 1);
  if (log.empty() || folder.empty()) return false;
  if (log[0] == 'w' && ParseDecimal(log.substr(1), &change->logValue)) {
    change->log = SettingAction::Write;
  } else if (log != "k") {
    return false;
  }
  if (folder == "r") {
    // A lone "s" passes the length test too and means writing an empty folder value.
    change->folder = SettingAction::Remove;
  } else if (folder[0] == 's' && (folder.size() - 1) % 4 == 0) {
    change->folder = SettingAction::Write;
    for (size_t at = 1; at < folder.size(); at += 4) {
      const std::string digits = folder.substr(at, 4);
      // Checked first because strtoul would quietly accept a sign, spaces or a shorter number.
      if (digits.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
      change->folderValue.push_back(wchar_t(std::strtoul(digits.c_str(), nullptr, 16)));
    }
  } else if (folder != "k") {
    return false;
  }
  return true;
}

ElevatedResult WriteElevated(void* window, const std::vector<SlotChange>& changes,
                             const LogChange& log) {
  HWND owner = static_cast<HWND>(window);
  const std::string resultName = ResultName();
  // Backed by the paging file, not a file on disk, and created before the copy starts so that it
  // can open the memory by name.
  HANDLE result = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kResultBytes,
                                     WidenAnsi(resultName).c_str());
  // CreateFileMappingW also succeeds when the name exists, handing back the existing object; only
  // the last error tells the two apart, so it is read before any other call.
  if (result == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
    const DWORD error = result == nullptr ? GetLastError() : DWORD(ERROR_ALREADY_EXISTS);
    if (result != nullptr) CloseHandle(result);
    return {ElevatedOutcome::NotStarted,
            "no shared memory for the administrator's write: " + SystemErrorText(error)};
  }
  std::wstring parameters = L"--write " + WidenAnsi(resultName);
  for (const SlotChange& change : changes) parameters += L" " + WidenAnsi(EncodeChange(change));
  // The log's word goes last, where RunElevatedWrite demands it, and is left out when there is
  // nothing to change.
  if (log.log != SettingAction::Keep || log.folder != SettingAction::Keep) {
    parameters += L" " + WidenAnsi(EncodeLogChange(log));
  }

  wchar_t program[MAX_PATH + 1];
  GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
  const char* seam = std::getenv(ZQK_SETTINGS_ELEVATION_VARIABLE);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // The first flag supplies the process handle that the wait below needs; the second leaves error
  // reporting to the caller.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.hwnd = owner;
  info.lpVerb = L"runas";
  info.lpFile = program;
  info.lpParameters = parameters.c_str();
  info.nShow = SW_HIDE;
  BOOL started = FALSE;
  // Preset so that the skipped start below ends up as Declined.
  DWORD error = ERROR_CANCELLED;
  // The tests' stand-in for a prompt the user declines.
  if (seam == nullptr || std::string(seam) != "decline") {
    started = ShellExecuteExW(&info);
    error = GetLastError();
  }
  if (!started) {
    CloseHandle(result);
    if (error == ERROR_CANCELLED) return {ElevatedOutcome::Declined, ""};
    return {ElevatedOutcome::NotStarted,
            "cannot start zqk-settings.exe with administrator rights: " + SystemErrorText(error)};
  }
  // The window stays drawn but takes no input until the write is done.
  EnableWindow(owner, FALSE);
  // Stays a refusal if the exit code cannot be read.
  DWORD status = kRefused;
  for (;;) {
    const DWORD wait = MsgWaitForMultipleObjects(1, &info.hProcess, FALSE, INFINITE, QS_ALLINPUT);
    // With one handle, WAIT_OBJECT_0 + 1 means messages are waiting. The process ending, or a
    // failed wait, leaves the loop.
    if (wait != WAIT_OBJECT_0 + 1) break;
    MSG message;
    // Empties the queue, because the next wait wakes only for input that arrives after this look.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  GetExitCodeProcess(info.hProcess, &status);
  CloseHandle(info.hProcess);
  // Enabled before it is brought to the front, since a disabled window cannot take input.
  EnableWindow(owner, TRUE);
  SetForegroundWindow(owner);
  // Read only after the copy has ended, so the message is complete.
  const std::string message = ReadResult(result);
  CloseHandle(result);
  if (status == kWritten) return {ElevatedOutcome::Written, ""};
  return {ElevatedOutcome::Refused,
          message.empty() ? "the administrator's write ended with status " + std::to_string(status)
                          : message};
}

bool WriteChangesElevatingIfNeeded(void* window, const std::vector<SlotChange>& changes,
                                   const LogChange& log, const std::function<void()>& beforePrompt,
                                   std::string* how, std::string* why) {
  static RefusedWrites refused;
  // Any value of the variable, "accept" included, refuses the direct write and so forces the
  // elevated path.
  RegistryWrites& writes =
      std::getenv(ZQK_SETTINGS_ELEVATION_VARIABLE) != nullptr ? refused : SystemRegistryWrites();
  ApplyFailure failure{};
  if (ApplyChanges(changes, log, writes, &failure)) {
    *how = "";
    return true;
  }
  // Elevation is tried only for a denied write that was fully undone, so the copy starts from the
  // same registry state; other failures are reported as they are.
  if (failure.status != ERROR_ACCESS_DENIED || !failure.restored || failure.unnameable) {
    *why = ApplyFailureMessage(failure, "writing HKEY_LOCAL_MACHINE needs administrator rights");
    return false;
  }
  if (beforePrompt) beforePrompt();
  const ElevatedResult result = WriteElevated(window, changes, log);
  switch (result.outcome) {
    case ElevatedOutcome::Written:
      *how = " with administrator rights";
      return true;
    case ElevatedOutcome::Declined:
      *why =
          "writing HKEY_LOCAL_MACHINE needs administrator rights, and Windows was not given "
          "them (the prompt was declined); nothing was changed";
      return false;
    case ElevatedOutcome::NotStarted:
      *why = result.message + "; nothing was changed";
      return false;
    case ElevatedOutcome::Refused:
      *why = result.message;
      return false;
  }
  return false;
}

int RunElevatedWrite(const std::vector<std::string>& args) {
  // At least one change must follow the memory's name.
  if (args.size() < 2 || args[0].rfind(kResultPrefix, 0) != 0) return kBadCommandLine;
  std::vector<SlotChange> changes;
  LogChange log = NoLogChange();
  for (size_t i = 1; i < args.size(); ++i) {
    SlotChange change{};
    if (args[i].rfind("log:", 0) == 0) {
      // Once, and last.
      if (i + 1 != args.size() || !DecodeLogChange(args[i], &log)) return kBadCommandLine;
      continue;
    }
    // Every word is decoded before anything is applied, so a bad one leaves the registry
    // untouched.
    if (!DecodeChange(args[i], &change)) return kBadCommandLine;
    changes.push_back(change);
  }
  ApplyFailure failure{};
  std::string message;
  int status = kWritten;
  if (!ApplyChanges(changes, log, SystemRegistryWrites(), &failure)) {
    message = ApplyFailureMessage(
        failure, "writing HKEY_LOCAL_MACHINE was refused even with administrator rights");
    status = kRefused;
  }
  // Written on success too, as an empty message.
  WriteResult(args[0], message);
  return status;
}
