/*
 * Suggests a name and a folder for a problem report, and has zqk-selftest.exe write it to the path
 * finally chosen, turning its exit status and output into a ReportRun.
 */
#include "tools/settings/make_report.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shlobj.h>

#include <cstdio>

#include "tools/settings/selftest_process.h"

namespace {

// The program's output without the line ends around it.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \r\n\t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \r\n\t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::wstring DefaultReportName() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t name[64];
  // The zero padding keeps the fields at a fixed width, so names sort by time.
  std::swprintf(name, 64, L"ZQK60OU_DD8-report-%04u%02u%02u-%02u%02u%02u.zip", now.wYear,
                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  return name;
}

std::wstring DefaultReportFolder() {
  wchar_t folder[MAX_PATH] = {};
  for (int place : {CSIDL_PERSONAL, CSIDL_DESKTOPDIRECTORY}) {
    // S_FALSE, the answer for a folder that does not exist, is refused too, and the next place is
    // tried.
    if (SHGetFolderPathW(nullptr, place, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK &&
        GetFileAttributesW(folder) != INVALID_FILE_ATTRIBUTES) {
      return folder;
    }
  }
  return L"";
}

ReportRun MakeReport(const std::wstring& path, uint32_t slot, uint32_t width, uint32_t height) {
  // The path is quoted because it may hold spaces.
  const SelftestProcess process =
      RunSelftest(L"--report \"" + path + L"\" --slot " + std::to_wstring(slot) + L" --size " +
                      std::to_wstring(width) + L"x" + std::to_wstring(height),
                  "Make a report...");
  if (!process.started) return {false, process.error};
  if (process.exitStatus == 0) return {true, ""};
  std::string why = Trimmed(process.output);
  // Output of nothing but white space is trimmed to empty, so the message still has words before
  // the exit status.
  if (why.empty()) why = "zqk-selftest said nothing";
  return {false, why + " (exit status " + std::to_string(process.exitStatus) + ")"};
}
