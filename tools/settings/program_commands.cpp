// The commands that run another program: Check... (zqk-selftest, on a
// thread of its own), Make a report... (the same), Show on my display...
// (zqk-display-check, left running), and Open folder and Show in folder (the
// shell).
#include <windows.h>
// windows.h first: the header after it relies on its types.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/common/system_error.h"
#include "tools/common/wide_text.h"
#include "tools/settings/display_check_process.h"
#include "tools/settings/make_report.h"
#include "tools/settings/report_window.h"
#include "tools/settings/self_check.h"
#include "tools/settings/settings_window_state.h"
#include "tools/settings/window_kit.h"

// A report being made: what its thread is given, and what it hands back to
// the window with WM_REPORT_DONE.
struct ReportJob {
  // The window WM_REPORT_DONE is posted to. This and the slot and size below are copied when the
  // job is made, so the thread works without reading g_window.
  HWND window;
  std::wstring path;
  uint32_t slot;
  uint32_t width;
  uint32_t height;
  // Empty until ReportThread fills it, which it does before posting the job back.
  ReportRun run;
};

namespace {

// What one check's thread needs. Unlike a ReportJob it does not travel back: the thread deletes it
// and posts a CheckRun instead.
struct CheckJob {
  HWND window;
  uint32_t slot;
  uint32_t width;
  uint32_t height;
};

// Runs off the window's thread because RunSelfCheck waits for the program to end.
DWORD WINAPI CheckThread(void* parameter) {
  auto* job = static_cast<CheckJob*>(parameter);
  auto* run = new CheckRun(RunSelfCheck(job->slot, job->width, job->height));
  // A posted run belongs to CheckDone, which deletes it. When the post fails, nobody will receive
  // it, so it is deleted here.
  if (!PostMessageW(job->window, WM_CHECK_DONE, 0, LPARAM(run))) delete run;
  delete job;
  return 0;
}

// For slot 2 and a 1920x1080 frame this gives "slot 2 at 1920x1080".
std::string CheckWhat() {
  return "slot " + std::to_string(g_window.slot) + " at " + std::to_string(g_window.frameWidth) +
         "x" + std::to_string(g_window.frameHeight);
}

// Opens `file` as the shell does (or tells the tests' stand-in).
void OpenWithShell(const std::wstring& file, const std::wstring& parameters) {
  // Unset and empty both mean the real shell.
  const char* standIn = std::getenv(ZQK_SETTINGS_OPENED_VARIABLE);
  if (standIn != nullptr && standIn[0] != '\0') {
    // Appending keeps the lines of earlier calls, and binary mode keeps "\n" from becoming CRLF.
    // If the file cannot be opened, nothing is recorded and the shell is still not called.
    if (FILE* record = std::fopen(standIn, "ab")) {
      std::fputs((NarrowAnsi(file) + " " + NarrowAnsi(parameters) + "\n").c_str(), record);
      std::fclose(record);
    }
    return;
  }
  const INT_PTR result = INT_PTR(ShellExecuteW(g_window.handle, L"open", file.c_str(),
                                               parameters.empty() ? nullptr : parameters.c_str(),
                                               nullptr, SW_SHOWNORMAL));
  // ShellExecuteW returns a value above 32 on success; 32 and below are error codes, not a handle.
  if (result <= 32)
    SetStatus("Cannot open " + NarrowAnsi(file) + ": " + SystemErrorText(GetLastError()) + ".");
}

// The same job goes out and comes back with its run filled in. ReportDone deletes it, or this
// thread does when the post fails.
DWORD WINAPI ReportThread(void* parameter) {
  auto* job = static_cast<ReportJob*>(parameter);
  job->run = MakeReport(job->path, job->slot, job->width, job->height);
  if (!PostMessageW(job->window, WM_REPORT_DONE, 0, LPARAM(job))) delete job;
  return 0;
}

}  // namespace

void Check() {
  // One check at a time, and only with a valid size: ReadFrameSize leaves the last good width and
  // height in g_window when the text is wrong.
  if (g_window.checking || !g_window.frameValid) return;
  auto* job =
      new CheckJob{g_window.handle, g_window.slot, g_window.frameWidth, g_window.frameHeight};
  // Once the thread exists the job is its own and may already be deleted, so nothing below may
  // touch it.
  HANDLE thread = CreateThread(nullptr, 0, CheckThread, job, 0, nullptr);
  if (thread == nullptr) {
    delete job;
    SetStatus("Check not run: no thread for it.");
    return;
  }
  // Closing the handle does not end the thread; its end is told by WM_CHECK_DONE.
  CloseHandle(thread);
  g_window.checking = true;
  EnableControl(ID_CHECK, false);
  std::string text = "Checking " + CheckWhat() + " with zqk-selftest.exe...";
  if (ReadForm().slotChanged) {
    text += " It reads the slot from the registry, not the window's changes.";
  }
  SetStatus(text);
}

// Takes ownership of the run. ShowReport gets it by reference and it is deleted right after, so
// the report must not keep pointing into it.
void CheckDone(CheckRun* run) {
  g_window.checking = false;
  EnableControl(ID_CHECK, g_window.frameValid);
  SetStatus("Check of " + CheckWhat() + ": " + CheckSummary(*run) + ".");
  ShowReport(g_window.handle, *run, CheckWhat());
  delete run;
}

// Starts zqk-display-check.exe for the slot and leaves it running: the
// status line says so, or why not.
void ShowOnDisplay() {
  const std::string slot = std::to_string(g_window.slot);
  std::string why;
  if (!StartDisplayCheck(g_window.slot, &why)) {
    SetStatus("Not shown: " + why + ".");
    return;
  }
  // The program is given only the slot's number, so changes still in the fields cannot reach it.
  if (ReadForm().slotChanged) {
    SetStatus("zqk-display-check.exe started for slot " + slot +
              ": it shows the slot as written, not the window's changes; Apply first writes "
              "them (then start it again to try them).");
    return;
  }
  SetStatus("zqk-display-check.exe started for slot " + slot +
            ": it shows the slot on your display; what Enter writes there, this window "
            "rereads when you come back to it.");
}

void OpenLogFolder() {
  // The folder may have gone since the button was enabled; Refresh tests it again and disables the
  // button.
  if (!FolderExists(g_window.log.folder)) {
    Refresh();
    return;
  }
  OpenWithShell(g_window.log.folder, L"");
}

void StartReport() {
  if (g_window.reporting || !g_window.frameValid) return;
  const std::wstring folder = DefaultReportFolder();
  const std::wstring path =
      AskForFile(g_window.handle, true, L"Zip files (*.zip)\0*.zip\0All files\0*.*\0",
                 DefaultReportName().c_str(), L"zip", folder.c_str());
  // No path, no report: the status line stays as it was.
  if (path.empty()) return;
  auto* job = new ReportJob{g_window.handle,      path, g_window.slot, g_window.frameWidth,
                            g_window.frameHeight, {}};
  HANDLE thread = CreateThread(nullptr, 0, ReportThread, job, 0, nullptr);
  if (thread == nullptr) {
    delete job;
    SetStatus("No report made: no thread for it.");
    return;
  }
  CloseHandle(thread);
  g_window.reporting = true;
  EnableControl(ID_MAKE_REPORT, false);
  std::string text = "Making a report of " + CheckWhat() + " with zqk-selftest.exe into " +
                     NarrowAnsi(path) + "...";
  // This tests the log's box as well as the slot's fields, where Check tests only the slot's.
  if (ReadForm().changed)
    text += " It reads the settings from the registry, not the window's changes.";
  SetStatus(text);
}

void ReportDone(ReportJob* job) {
  g_window.reporting = false;
  EnableControl(ID_MAKE_REPORT, g_window.frameValid);
  if (job->run.written) {
    // Kept for ShowReportFile. A failed run leaves the path of an earlier report, and its button,
    // as they were.
    g_window.report = job->path;
    EnableControl(ID_SHOW_REPORT, true);
    SetStatus("Report written to " + NarrowAnsi(job->path) +
              ". Show in folder opens its folder with it selected.");
  } else {
    SetStatus("No report made: " + job->run.error + ".");
  }
  delete job;
}

void ShowReportFile() {
  if (g_window.report.empty()) return;
  // The quotes keep a path with spaces in one piece, as in /select,"C:\My files\a.zip".
  OpenWithShell(L"explorer.exe", L"/select,\"" + g_window.report + L"\"");
}
