#include "tools/settings/elevated_write.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "tools/common/file_io.h"
#include "tools/common/system_error.h"
#include "tools/settings/control_ids.h"
#include "tools/settings/text.h"

namespace {

constexpr int kWritten = 0;
constexpr int kRefused = 1;
constexpr int kBadCommandLine = 2;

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

// A path for a fresh, empty result file in the user's temporary folder.
std::wstring TemporaryResultPath() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"zqk", 0, path) == 0) {
    return L"";
  }
  return path;
}

std::string ReadResult(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  std::string ignored;
  ReadWholeFile(Narrow(path).c_str(), 1u << 16, &bytes, &ignored);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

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

bool DecodeChange(const std::string& word, SlotChange* change) {
  const size_t first = word.find(':');
  const size_t last = word.rfind(':');
  if (first != 1 || last == first || word[0] < '0' || word[0] > '3') return false;
  *change = NoChange(uint32_t(word[0] - '0'));
  std::string actions = word.substr(first + 1, last - first - 1) + ",";
  uint32_t i = 0;
  for (size_t at = 0; at < actions.size(); ++i) {
    const size_t comma = actions.find(',', at);
    const std::string action = actions.substr(at, comma - at);
    at = comma + 1;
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
  if (flags != "c" && flags != "d" && flags != "cd") return false;
  change->createKey = flags.find('c') != std::string::npos;
  change->deleteKeyIfEmpty = flags.find('d') != std::string::npos;
  return true;
}

ElevatedResult WriteElevated(void* window, const std::vector<SlotChange>& changes) {
  HWND owner = static_cast<HWND>(window);
  const std::wstring resultPath = TemporaryResultPath();
  if (resultPath.empty()) {
    return {ElevatedOutcome::NotStarted,
            "no temporary file for the administrator's write: " + SystemErrorText(GetLastError())};
  }
  std::wstring parameters = L"--write \"" + resultPath + L"\"";
  for (const SlotChange& change : changes) parameters += L" " + Widen(EncodeChange(change));

  wchar_t program[MAX_PATH + 1];
  GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
  const char* seam = std::getenv(ZQK_SETTINGS_ELEVATION_VARIABLE);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.hwnd = owner;
  info.lpVerb = L"runas";
  info.lpFile = program;
  info.lpParameters = parameters.c_str();
  info.nShow = SW_HIDE;
  BOOL started = FALSE;
  DWORD error = ERROR_CANCELLED;
  // The tests' stand-in for a prompt the user declines.
  if (seam == nullptr || std::string(seam) != "decline") {
    started = ShellExecuteExW(&info);
    error = GetLastError();
  }
  if (!started) {
    DeleteFileW(resultPath.c_str());
    if (error == ERROR_CANCELLED) return {ElevatedOutcome::Declined, ""};
    return {ElevatedOutcome::NotStarted,
            "cannot start zqk-settings.exe with administrator rights: " + SystemErrorText(error)};
  }
  // The window stays drawn but takes no input until the write is done.
  EnableWindow(owner, FALSE);
  DWORD status = kRefused;
  for (;;) {
    const DWORD wait = MsgWaitForMultipleObjects(1, &info.hProcess, FALSE, INFINITE, QS_ALLINPUT);
    if (wait != WAIT_OBJECT_0 + 1) break;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  GetExitCodeProcess(info.hProcess, &status);
  CloseHandle(info.hProcess);
  EnableWindow(owner, TRUE);
  SetForegroundWindow(owner);
  const std::string message = ReadResult(resultPath);
  DeleteFileW(resultPath.c_str());
  if (status == kWritten) return {ElevatedOutcome::Written, ""};
  return {ElevatedOutcome::Refused,
          message.empty() ? "the administrator's write ended with status " + std::to_string(status)
                          : message};
}

int RunElevatedWrite(const std::vector<std::string>& args) {
  if (args.size() < 2) return kBadCommandLine;
  std::vector<SlotChange> changes;
  for (size_t i = 1; i < args.size(); ++i) {
    SlotChange change{};
    if (!DecodeChange(args[i], &change)) return kBadCommandLine;
    changes.push_back(change);
  }
  ApplyFailure failure{};
  std::string message;
  int status = kWritten;
  if (!ApplySlotChanges(changes, SystemRegistryWrites(), &failure)) {
    message = ApplyFailureMessage(
        failure, "writing HKEY_LOCAL_MACHINE was refused even with administrator rights");
    status = kRefused;
  }
  std::string ignored;
  WriteFileReplacing(args[0].c_str(), std::vector<uint8_t>(message.begin(), message.end()),
                     &ignored);
  return status;
}
