/*
 * Finds out from the environment and the registry whether and where the plug-in logs, and packs
 * one run's results and logs into a zip. The archive is put together in memory: a list of entries
 * and a text describing them grow side by side, and the text goes into the first entry once it is
 * known what was included. A missing frame or log becomes a line of that text and does not stop
 * the work. The call fails when the archive cannot be built or written.
 */
#include "tools/selftest/report_bundle.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "tools/common/file_io.h"
#include "tools/common/system_error.h"
#include "tools/common/wide_text.h"
#include "tools/common/zip_write.h"
#include "tools/slots/show.h"
#include "zqk_version.h"

namespace {

// Gives an empty string for a variable that is unset, empty or too long for the buffer. On success
// the system returns the length without the terminator, and for a buffer that is too small the
// size it needs, so a result below the buffer's size means the whole value is there.
std::wstring Environment(const wchar_t* name) {
  std::wstring value(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), DWORD(value.size()));
  value.resize(length < value.size() ? length : 0);
  return value;
}

// Under Wine a folder starting with '/' is a Unix path: the DOS path Wine
// maps it to, as the plug-in takes it; as given where that cannot be asked.
std::string DosFolder(const std::wstring& folder) {
  if (folder.empty() || folder[0] != L'/') return NarrowUtf8(folder);
  using ToDos = WCHAR*(CDECL*)(LPCSTR);
  // This export exists in Wine's kernel32 and not in that of Windows, so the pointer is null there
  // and the folder is returned as given.
  const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
  WCHAR* dos = toDos != nullptr ? toDos(NarrowUtf8(folder).c_str()) : nullptr;
  if (dos == nullptr) return NarrowUtf8(folder);
  const std::string mapped = NarrowUtf8(dos);
  // Wine allocates the path on the process heap and leaves it to the caller to free, which has to
  // wait until the text has been converted.
  HeapFree(GetProcessHeap(), 0, dos);
  return mapped;
}

std::string TimeText(const SYSTEMTIME& t, const char* zone) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u%s", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond, zone);
  return text;
}

// One file as the folder listing described it. `size` is the size at that time and is later
// compared with the bytes read to tell whether the log was cut.
struct FoundLog {
  std::wstring name;
  FILETIME written;
  uint64_t size;
};

// The folder's newest .log files, newest first; `why` says what kept the
// folder from being read.
std::vector<FoundLog> NewestLogs(const std::string& folder, std::string* why) {
  std::vector<FoundLog> found;
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW((WidenUtf8(folder) + L"\\*.log").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    // Taken before any other call can replace the thread's last error.
    const DWORD error = GetLastError();
    *why = error == ERROR_FILE_NOT_FOUND   ? "the folder holds no .log file"
           : error == ERROR_PATH_NOT_FOUND ? "the folder does not exist"
                                           : "cannot read the folder: " + SystemErrorText(error);
    return found;
  }
  do {
    // In a do-while, `continue` goes on to the FindNextFileW condition, so a directory named like
    // a log is passed over and the search still advances.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    // The size arrives in two 32-bit halves: a high half of 1 and a low half of 0 make 4294967296
    // bytes. The cast before the shift keeps the high half from being lost.
    found.push_back({entry.cFileName, entry.ftLastWriteTime,
                     (uint64_t(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow});
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  // Later write times come first. Equal times are ordered by name, so the files that survive the
  // cut below do not depend on the order of the listing.
  std::sort(found.begin(), found.end(), [](const FoundLog& a, const FoundLog& b) {
    const LONG order = CompareFileTime(&a.written, &b.written);
    return order != 0 ? order > 0 : a.name < b.name;
  });
  if (found.size() > REPORT_LOG_FILES) found.resize(REPORT_LOG_FILES);
  // Reached with nothing found when the only matches were directories.
  if (found.empty()) *why = "the folder holds no .log file";
  return found;
}

// At most REPORT_LOG_FILE_BYTES from the start of `path`.
bool ReadStart(const std::wstring& path, std::vector<uint8_t>* bytes, std::string* why) {
  bytes->clear();
  // Sharing reading, writing and deletion lets a log be opened while another process still holds
  // it open for writing.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *why = SystemErrorText(GetLastError());
    return false;
  }
  bytes->resize(REPORT_LOG_FILE_BYTES);
  size_t done = 0;
  // ReadFile may deliver fewer bytes than asked for, so it is repeated until the limit is reached,
  // the file ends or a read fails. The buffer is then shrunk to what arrived.
  for (DWORD got = 0;
       done < bytes->size() &&
       ReadFile(file, bytes->data() + done, DWORD(bytes->size() - done), &got, nullptr) &&
       got > 0;) {
    done += got;
  }
  bytes->resize(done);
  CloseHandle(file);
  return true;
}

}  // namespace

// A non-empty environment variable outranks the registry: it turns the log on and is itself the
// folder, whatever the Log value says. Otherwise Log decides whether the log is on, and the folder
// comes from LogFolder or, without one, from a default below LOCALAPPDATA. The folder is filled in
// even when the log is off, so older logs can still be collected.
LogSwitch ReadLogSwitch() {
  LogSwitch log;
  const std::wstring environment = Environment(L"ZQK60OU_DD8_LOG");
  HKEY key = nullptr;
  DWORD enabled = 0;
  bool hasSwitch = false;
  std::wstring named;
  // KEY_WOW64_32KEY selects the registry's 32-bit view, so a 64-bit build reads the same key as a
  // 32-bit one.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZQK\\VANTREL\\ORKAS", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) == ERROR_SUCCESS) {
    DWORD type = 0;
    DWORD size = sizeof enabled;
    // The value counts only as a REG_DWORD of four bytes. Another type is treated like no value,
    // and `enabled` is then ignored.
    hasSwitch = RegQueryValueExW(key, L"Log", nullptr, &type, reinterpret_cast<BYTE*>(&enabled),
                                 &size) == ERROR_SUCCESS &&
                type == REG_DWORD && size == sizeof enabled;
    wchar_t folder[1024] = {};
    // The last character is held back from the query and stays zero, because a REG_SZ may be
    // stored without a terminator. A value longer than the remaining 2046 bytes makes the query
    // fail and is not used.
    size = sizeof folder - sizeof(wchar_t);
    if (RegQueryValueExW(key, L"LogFolder", nullptr, &type, reinterpret_cast<BYTE*>(folder),
                         &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
      named = folder;
    }
    RegCloseKey(key);
  }
  if (!environment.empty()) {
    log.on = true;
    log.why = "ZQK60OU_DD8_LOG is set";
    log.folder = DosFolder(environment);
    log.folderSource = "environment";
    return log;
  }
  // Log=0 and a missing Log both mean off; `why` keeps the two apart.
  log.on = hasSwitch && enabled != 0;
  log.why = hasSwitch ? "registry Log=" + std::to_string(enabled) : "no registry Log value";
  if (!named.empty()) {
    log.folder = NarrowUtf8(named);
    log.folderSource = "registry LogFolder";
  } else {
    log.folder = NarrowUtf8(Environment(L"LOCALAPPDATA")) + "\\ZQK60OU_DD8";
    log.folderSource = "default";
  }
  return log;
}

bool WriteReportBundle(const std::string& path, const ReportFacts& facts,
                       const std::string& reportText, const std::vector<uint8_t>& png,
                       const std::vector<uint8_t>* ownLog, std::string* why) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::vector<ZipEntry> entries(1);  // contents.txt, filled last
  std::string files = "contents.txt: this list\n";
  // Adds an entry together with its line in the list, so the two cannot drift apart. Things left
  // out append to `files` directly and get no entry.
  auto add = [&](const std::string& name, std::vector<uint8_t> data, const std::string& what) {
    files += name + ": " + what + "\n";
    entries.push_back({name, std::move(data)});
  };
  add("report.txt", {reportText.begin(), reportText.end()}, "the self-test's report as printed");
  if (!png.empty()) {
    add("frame.png", png,
        "the image-surface frame composed, " + std::to_string(facts.width) + "x" +
            std::to_string(facts.height) + " PNG");
  } else {
    files += "frame.png: none, no image-surface frame was composed\n";
  }
  std::string slots = ShowHeader();
  for (uint32_t slot = 0; slot < 4; ++slot) slots += ShowSlot(slot);
  add("slots.txt", {slots.begin(), slots.end()}, "every slot as zqk-config show prints it");
  if (ownLog != nullptr) {
    add("selftest.log", *ownLog,
        "the plug-in's log of this run, " + std::to_string(ownLog->size()) + " bytes");
  } else {
    files += "selftest.log: none, the plug-in wrote no log of this run\n";
  }
  std::string notFound;
  const std::vector<FoundLog> logs = NewestLogs(facts.log.folder, &notFound);
  for (const FoundLog& log : logs) {
    const std::string name = "logs/" + NarrowUtf8(log.name);
    std::vector<uint8_t> bytes;
    std::string cannot;
    // A log that cannot be read is still listed with the reason, and the remaining logs are tried.
    if (!ReadStart(WidenUtf8(facts.log.folder) + L"\\" + log.name, &bytes, &cannot)) {
      files += name + ": not included, cannot read it: " + cannot + "\n";
      continue;
    }
    // The conversion stays in UTC, hence the suffix; the time the report was made is local time
    // and says so.
    SYSTEMTIME written{};
    FileTimeToSystemTime(&log.written, &written);
    std::string what =
        std::to_string(log.size) + " bytes, last written " + TimeText(written, " UTC");
    // A listed size of 3000000 bytes with 1048576 read is noted as cut. A log that grew after the
    // listing, but was read up to at least its listed size, is not.
    if (bytes.size() < log.size) {
      what += ", cut to its first " + std::to_string(bytes.size()) + " bytes";
    }
    add(name, std::move(bytes), what);
  }
  if (logs.empty()) files += "logs: none, " + notFound + "\n";

  const std::string contents =
      "zqk-selftest report\n"
      "made: " +
      TimeText(now, " local time") +
      "\n"
      "zqk-selftest: " ZQK_VERSION
      "\n"
      "windows: " +
      facts.windows +
      "\n"
      "wine: " +
      facts.wine +
      "\n"
      "plug-in: " +
      facts.pluginPath +
      "\n"
      "plug-in version: " +
      (facts.pluginVersion.empty() ? "unknown, it wrote no log" : facts.pluginVersion) + "\n" +
      "slot: " + std::to_string(facts.slot) + "\n" + "size: " + std::to_string(facts.width) + "x" +
      std::to_string(facts.height) + "\n" + "timing frames: " + std::to_string(facts.frames) +
      "\n" + "exit status: " + std::to_string(facts.exitStatus) + "\n" +
      "log: " + (facts.log.on ? "on" : "off") + " (" + facts.log.why + ")\n" +
      "log folder: " + facts.log.folder + " (" + facts.log.folderSource + ")\n" + "files:\n" +
      files;
  // Entry 0 was reserved at the start so that contents.txt comes first in the archive, although
  // its text is complete only now.
  entries[0] = {"contents.txt", {contents.begin(), contents.end()}};

  std::vector<uint8_t> archive;
  // The same moment as the "made" line, so the archive's times agree with its contents.
  const ZipTime time{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  std::string message;
  if (!BuildZip(entries, time, &archive, &message)) {
    *why = "cannot make the report " + path + ": " + message;
    return false;
  }
  if (!WriteFileReplacing(path.c_str(), archive, &message)) {
    *why = "cannot write the report: " + message;
    return false;
  }
  return true;
}
