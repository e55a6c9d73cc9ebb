/*
 * Builds the program's path from ProgramFolder, checks that something is there, then launches it
 * with the slot number and returns without waiting; `why` is written only on failure.
 */
#include "tools/settings/display_check_process.h"

#include <windows.h>

#include "tools/common/system_error.h"
#include "tools/common/wide_text.h"
#include "tools/settings/selftest_process.h"

bool StartDisplayCheck(uint32_t slot, std::string* why) {
  const std::wstring folder = ProgramFolder();
  const std::wstring program = folder + L"zqk-display-check.exe";
  if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *why = "zqk-display-check.exe is not in " + NarrowAnsi(folder) +
           ", beside zqk-settings.exe, where Show on my display... looks for it";
    return false;
  }
  // The quotes keep a folder with spaces one argument. CreateProcessW may write to this buffer, so
  // it must stay a mutable string.
  std::wstring commandLine = L"\"" + program + L"\" --slot " + std::to_wstring(slot);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // It is a console program: no console window flashes up before its own
  // window.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &process)) {
    *why = "cannot start zqk-display-check.exe: " + SystemErrorText(GetLastError());
    return false;
  }
  // Closing both handles doesn't end the new process.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}
