/*
 * Finds the folder the plug-in logs into, tests whether it can take a log, and puts the result
 * into words. ReadLogSettings takes the folder named in the registry or else the default one; an
 * empty folder means there is none. LogShowText passes that to WritableLine, which asks
 * DescribeLogFolderProblem first and makes a real file with FolderTakesFiles only when no problem
 * is found. NewestLogFile then looks for the latest log. The settings themselves are only read.
 */
#include "tools/slots/log_settings.h"

#include <windows.h>

#include <vector>

#include "log/log_path.h"
#include "settings/registry_reader.h"
#include "tools/common/system_error.h"
#include "tools/common/wide_text.h"
#include "tools/slots/slot_key.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The first component of `folder` that is a reserved device name, by the
// plug-in's own test of a name.
std::wstring ReservedComponent(const std::wstring& folder) {
  // Splits at the colon as well as at separators: C:\logs\NUL gives C, an empty component, logs
  // and NUL. Each round moves past the separator, so the loop ends once the last component is
  // done.
  for (size_t at = 0; at <= folder.size();) {
    size_t end = at;
    while (end < folder.size() && !IsSeparator(folder[end]) && folder[end] != L':') ++end;
    const std::wstring component = folder.substr(at, end - at);
    const std::string name = NarrowUtf8(component);
    if (!name.empty() && IsReservedDeviceName(name.c_str(), uint32_t(name.size()))) {
      return component;
    }
    at = end + 1;
  }
  return L"";
}

std::string Quoted(const std::wstring& text) {
  std::string quoted(1, '\'');
  quoted += NarrowAnsi(text);
  quoted += '\'';
  return quoted;
}

std::string WritableLine(const LogSettings& settings) {
  if (settings.folder.empty()) {
    return "no (LOCALAPPDATA is not set, so there is no default folder)";
  }
  // A missing default folder gets its own wording because the plug-in makes it later. A missing
  // named folder goes on to DescribeLogFolderProblem, which reports it as a fault.
  if (!settings.named && GetFileAttributesW(settings.folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
      (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
    return "no (the folder is not made yet: the plug-in makes it for its first log)";
  }
  const std::string problem = DescribeLogFolderProblem(settings.folder, kLongestLogFileName);
  if (!problem.empty()) return "no (the folder " + problem + ")";
  std::string why;
  if (!FolderTakesFiles(settings.folder, &why)) return "no (" + why + ")";
  return "yes (a test file was made in it and removed)";
}

}  // namespace

// Returns the end of a sentence that begins "the folder", or an empty string when nothing is
// wrong. The text is checked before the file system is asked, so a relative or device path is
// refused without being looked up.
std::string DescribeLogFolderProblem(const std::wstring& folder, uint32_t fileNameLength) {
  if (folder.empty()) return "is empty";
  // The rules on the folder's text are the plug-in's own, so that a folder
  // the tools take is one the plug-in takes.
  switch (CheckLogFolderText(NarrowUtf8(folder).c_str())) {
    case LOG_FOLDER_DEVICE_PATH:
      return "is a device path (beginning \\\\?\\ or \\\\.\\), which the log does not take";
    case LOG_FOLDER_RELATIVE:
      return "is not a full path: it must begin X:\\ or \\\\server\\share\\";
    case LOG_FOLDER_RESERVED_NAME:
      return "holds " + Quoted(ReservedComponent(folder)) +
             ", a reserved device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9)";
    default:
      break;
  }
  // Room for the longest name the plug-in gives a file, not only the
  // shortest: a game's name may be long.
  const size_t joined = WithoutTrailingBackslash(folder).size() + 1 + fileNameLength;
  if (joined > kLogPathLimit) {
    return "is too long: a log file's path in it would have " + std::to_string(joined) +
           " characters, more than " + std::to_string(kLogPathLimit);
  }
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return "does not exist, and a named folder is not made";
    }
    return "cannot be reached: " + SystemErrorText(error);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return "is a file, not a folder";
  return "";
}

std::wstring WithoutTrailingBackslash(const std::wstring& folder) {
  std::wstring trimmed = folder;
  while (trimmed.size() > 1 && trimmed.back() == L'\\') {
    if (trimmed.size() == 3 && trimmed[1] == L':') break;  // X:\ stays
    trimmed.pop_back();
  }
  return trimmed;
}

std::wstring DefaultLogFolder() {
  std::vector<wchar_t> value(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), DWORD(value.size()));
  // 0 means unset or empty; a length of the buffer's size or more means the value did not fit and
  // was not stored.
  if (length == 0 || length >= value.size()) return L"";
  return WithoutTrailingBackslash(std::wstring(value.data(), length)) + L"\\ZQK60OU_DD8";
}

LogSettings ReadLogSettings() {
  LogSettings settings{};
  const std::string parent = SlotsParentPath();
  uint32_t log = 0;
  ReadDwordSetting(RegistryLocalMachine(), parent.c_str(), kLogValueName, &log, 0);
  settings.on = log != 0;
  HKEY key = nullptr;
  // KEY_WOW64_32KEY picks the 32-bit view of the registry, whichever kind of process asks.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, parent.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                    &key) == ERROR_SUCCESS) {
    std::vector<wchar_t> buffer(32768, L'\0');
    DWORD type = 0;
    // One element is held back, since a registry string may be stored without its NUL: at most
    // 65534 bytes are read and the last zero stays. A longer value fails the query and leaves the
    // default folder in use.
    DWORD bytes = DWORD((buffer.size() - 1) * sizeof(wchar_t));
    if (RegQueryValueExW(key, WidenAnsi(kLogFolderValueName).c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer.data()), &bytes) == ERROR_SUCCESS &&
        type == REG_SZ) {
      const std::wstring folder(buffer.data());  // up to its terminating NUL
      if (!folder.empty()) {
        settings.named = true;
        settings.folder = folder;
      }
    }
    RegCloseKey(key);
  }
  if (!settings.named) settings.folder = DefaultLogFolder();
  return settings;
}

bool FolderTakesFiles(const std::wstring& folder, std::string* why) {
  // Tells apart two calls in one process that fall within the same tick.
  static LONG counter = 0;
  const std::wstring path = WithoutTrailingBackslash(folder) + L"\\zqk-write-test-" +
                            std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount()) + L"-" +
                            std::to_wstring(InterlockedIncrement(&counter)) + L".tmp";
  // CREATE_NEW fails if the name exists, so no file already there is overwritten or later deleted.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *why = "cannot make a file in it: " + SystemErrorText(GetLastError());
    return false;
  }
  const char line[] = "zqk write test\n";
  DWORD written = 0;
  const bool wrote = WriteFile(file, line, DWORD(sizeof line - 1), &written, nullptr) &&
                     written == sizeof line - 1;
  // Kept now, because CloseHandle and DeleteFileW may change the last error.
  const DWORD writeError = GetLastError();
  CloseHandle(file);
  // Tried after a failed write too, so that no test file is left behind.
  const bool removed = DeleteFileW(path.c_str()) != FALSE;
  if (!wrote) {
    *why = "cannot write a file in it: " + SystemErrorText(writeError);
    return false;
  }
  if (!removed) {
    *why = "a test file was made in it but cannot be removed: " + NarrowAnsi(path);
    return false;
  }
  return true;
}

std::wstring NewestLogFile(const std::wstring& folder) {
  const std::wstring base = WithoutTrailingBackslash(folder) + L"\\";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((base + L"*.log").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return L"";
  std::wstring newest;
  FILETIME newestTime{};
  do {
    const std::wstring name = found.cFileName;
    // The pattern matches short names too ("LONGNA~1.LOG" of "x.logs").
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || name.size() < 4 ||
        _wcsicmp(name.c_str() + name.size() - 4, L".log") != 0) {
      // In a do-while loop this goes on to FindNextFileW, so the search still advances.
      continue;
    }
    // Of two files with the same time, the one found first stays.
    if (newest.empty() || CompareFileTime(&found.ftLastWriteTime, &newestTime) > 0) {
      newest = name;
      newestTime = found.ftLastWriteTime;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return newest.empty() ? L"" : base + newest;
}

std::string LogShowText() {
  const LogSettings settings = ReadLogSettings();
  std::string text = std::string("log: ") + (settings.on ? "on" : "off") + "\n";
  text += "folder: " + (settings.folder.empty() ? "none" : NarrowAnsi(settings.folder)) +
          (settings.named ? " (named)\n" : " (default)\n");
  text += "writable: " + WritableLine(settings) + "\n";
  // An empty folder must not reach NewestLogFile: its pattern would become \*.log, the root of the
  // current drive.
  const std::wstring newest = settings.folder.empty() ? L"" : NewestLogFile(settings.folder);
  text += "newest: " + (newest.empty() ? "none" : NarrowAnsi(newest)) + "\n";
  std::vector<wchar_t> value(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(WidenAnsi(kLogEnvironmentVariable).c_str(),
                                               value.data(), DWORD(value.size()));
  // An unset or empty variable adds no line, nor does one too long for the buffer.
  if (length > 0 && length < value.size()) {
    text += std::string("environment: ") + kLogEnvironmentVariable + "=" +
            NarrowAnsi(std::wstring(value.data(), length)) + "\n";
    text +=
        "  note: the variable wins over the registry in every process it is set in: a game "
        "started with it logs into the folder it names\n";
  }
  return text;
}
