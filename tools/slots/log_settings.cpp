#include "tools/slots/log_settings.h"

#include <windows.h>

#include <cwctype>
#include <vector>

#include "settings/registry_reader.h"
#include "tools/common/system_error.h"
#include "tools/slots/slot_key.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// CON, PRN, AUX, NUL, COM1-9 or LPT1-9, in any case, with or without an
// extension (Windows takes "nul.txt" for the device too).
bool IsReservedName(const std::wstring& component) {
  std::wstring base = component.substr(0, component.find(L'.'));
  for (wchar_t& c : base) c = wchar_t(std::towupper(c));
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
         base[3] >= L'1' && base[3] <= L'9';
}

// Where the components after the root begin: 3 for X:\, past the share for
// \\server\share\; 0 when the path is no full path.
size_t RootLength(const std::wstring& path) {
  if (path.size() >= 3 && IsLetter(path[0]) && path[1] == L':' && path[2] == L'\\') return 3;
  if (path.size() < 2 || path[0] != L'\\' || path[1] != L'\\') return 0;
  const size_t serverEnd = path.find(L'\\', 2);
  if (serverEnd == std::wstring::npos || serverEnd == 2) return 0;
  const size_t shareEnd = path.find(L'\\', serverEnd + 1);
  if (shareEnd == serverEnd + 1) return 0;
  return shareEnd == std::wstring::npos ? path.size() : shareEnd + 1;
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
  if (!settings.named && GetFileAttributesW(settings.folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
      (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
    return "no (the folder is not made yet: the plug-in makes it for its first log)";
  }
  const std::string problem = LogFolderProblem(settings.folder, kLongestLogFileName);
  if (!problem.empty()) return "no (the folder " + problem + ")";
  std::string why;
  if (!FolderTakesFiles(settings.folder, &why)) return "no (" + why + ")";
  return "yes (a test file was made in it and removed)";
}

}  // namespace

std::wstring WidenAnsi(const std::string& text) {
  if (text.empty()) return L"";
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), length);
  return wide;
}

std::string NarrowAnsi(const std::wstring& text) {
  if (text.empty()) return "";
  const int length =
      WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

std::string LogFolderProblem(const std::wstring& folder, uint32_t fileNameLength) {
  if (folder.empty()) return "is empty";
  if (folder.rfind(L"\\\\?\\", 0) == 0 || folder.rfind(L"\\\\.\\", 0) == 0 ||
      folder.rfind(L"//?/", 0) == 0 || folder.rfind(L"//./", 0) == 0) {
    return "is a device path (beginning \\\\?\\ or \\\\.\\), which the log does not take";
  }
  const size_t root = RootLength(folder);
  if (root == 0) return "is not a full path: it must begin X:\\ or \\\\server\\share\\";
  for (size_t at = root; at < folder.size();) {
    size_t end = at;
    while (end < folder.size() && !IsSeparator(folder[end])) ++end;
    const std::wstring component = folder.substr(at, end - at);
    if (!component.empty() && IsReservedName(component)) {
      return "holds " + Quoted(component) +
             ", a reserved device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9)";
    }
    at = end + 1;
  }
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
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, parent.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                    &key) == ERROR_SUCCESS) {
    std::vector<wchar_t> buffer(32768, L'\0');
    DWORD type = 0;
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
  static LONG counter = 0;
  const std::wstring path = WithoutTrailingBackslash(folder) + L"\\zqk-write-test-" +
                            std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount()) + L"-" +
                            std::to_wstring(InterlockedIncrement(&counter)) + L".tmp";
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
  const DWORD writeError = GetLastError();
  CloseHandle(file);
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
      continue;
    }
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
  const std::wstring newest = settings.folder.empty() ? L"" : NewestLogFile(settings.folder);
  text += "newest: " + (newest.empty() ? "none" : NarrowAnsi(newest)) + "\n";
  std::vector<wchar_t> value(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(WidenAnsi(kLogEnvironmentVariable).c_str(),
                                               value.data(), DWORD(value.size()));
  if (length > 0 && length < value.size()) {
    text += std::string("environment: ") + kLogEnvironmentVariable + "=" +
            NarrowAnsi(std::wstring(value.data(), length)) + "\n";
    text +=
        "  note: the variable wins over the registry in every process it is set in: a game "
        "started with it logs into the folder it names\n";
  }
  return text;
}
