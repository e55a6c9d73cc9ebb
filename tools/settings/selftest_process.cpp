/*
 * Starts zqk-selftest.exe from this program's own folder with no console window, collects all it
 * prints through a pipe, and returns once it has ended. Failures before the start come back as
 * words in error, with started false.
 */
#include "tools/settings/selftest_process.h"

#include <windows.h>

#include "tools/common/system_error.h"
#include "tools/common/wide_text.h"

std::wstring ProgramFolder() {
  wchar_t self[MAX_PATH + 1];
  GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  const std::wstring path = self;
  // Without a separator, find_last_of gives npos, and npos + 1 is 0: the folder comes out empty.
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

SelftestProcess RunSelftest(const std::wstring& arguments, const char* action) {
  SelftestProcess run{};
  const std::wstring folder = ProgramFolder();
  const std::wstring program = folder + L"zqk-selftest.exe";
  if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
    run.error = "zqk-selftest.exe is not in " + NarrowAnsi(folder) +
                ", beside zqk-settings.exe, where " + action + " looks for it";
    return run;
  }
  // CreateProcessW may write into the command line, so it needs a modifiable string.
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    run.error = "cannot make a pipe for its output: " + SystemErrorText(GetLastError());
    return run;
  }
  // The child needs just the write end, so the read end is kept from being inherited.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  const BOOL created =
      CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                     nullptr, folder.c_str(), &startup, &process);
  // Saved at once, because CloseHandle may change the last error.
  const DWORD createError = GetLastError();
  // While this copy of the write end stays open, the pipe never reports its end and the loop below
  // would not finish.
  CloseHandle(writeEnd);
  if (!created) {
    CloseHandle(readEnd);
    run.error = "cannot start zqk-selftest.exe: " + SystemErrorText(createError);
    return run;
  }
  run.started = true;
  char buffer[4096];
  DWORD got = 0;
  // Reading comes before waiting: a child that fills the pipe blocks until someone reads, and
  // would then never exit.
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    run.output.append(buffer, got);
  }
  CloseHandle(readEnd);
  WaitForSingleObject(process.hProcess, INFINITE);
  // Stands if the exit code cannot be read: 2 is the status for an unusable run.
  DWORD status = 2;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  run.exitStatus = status;
  return run;
}
