// Make a report...: zqk-selftest.exe --report FILE for one slot at one frame
// size, which packs what a problem report needs into a .zip.
#pragma once

#include <cstdint>
#include <string>

struct ReportRun {
  bool written;       // zqk-selftest ended with status 0
  std::string error;  // otherwise: why, as it said on its standard error
};

// ZQK60OU_DD8-report-<yyyymmdd-hhmmss>.zip, the local time now.
std::wstring DefaultReportName();

// The user's Documents folder, or the desktop when there is none; empty when
// neither is known.
std::wstring DefaultReportFolder();

// Runs the self-test for the report and waits for it (call it off the
// window's thread).
ReportRun MakeReport(const std::wstring& path, uint32_t slot, uint32_t width, uint32_t height);
