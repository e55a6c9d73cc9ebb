// The console tools as Explorer starts them: each in a console of its own
// that nothing else shares. The test attaches to that console to read what
// the program wrote there and to press a key, the way a user would. Started
// from a prompt, or with the output going to a file, they must not wait.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "zqk_version.h"

namespace {

std::string ProgramDirectory() {
  char path[MAX_PATH] = {};
  std::string directory(path, GetModuleFileNameA(nullptr, path, sizeof path));
  return directory.substr(0, directory.find_last_of("\\/") + 1);
}

struct Started {
  PROCESS_INFORMATION process{};
  bool ok = false;
};

// Starts `command` in a new console; with `output` its standard output and
// error go there instead.
Started StartInNewConsole(std::string command, HANDLE output) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (output != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output;
    startup.hStdError = output;
  }
  Started started;
  started.ok = CreateProcessA(nullptr, command.data(), nullptr, nullptr, output != nullptr,
                              CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &started.process);
  EXPECT_TRUE(started.ok) << "CreateProcess failed with " << GetLastError() << ": " << command;
  return started;
}

void Close(Started* started) {
  if (!started->ok) return;
  // A program still running here has already failed a check.
  TerminateProcess(started->process.hProcess, 99);
  CloseHandle(started->process.hThread);
  CloseHandle(started->process.hProcess);
}

// The whole screen of the console of process `pid`, rows joined without
// their trailing blanks, read through the console itself.
std::string ReadConsoleOf(DWORD pid, bool pressKey) {
  FreeConsole();
  if (!AttachConsole(pid)) return "(cannot attach: error " + std::to_string(GetLastError()) + ")";
  HANDLE screen =
      CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  std::string text;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(screen, &info)) {
    std::string row(size_t(info.dwSize.X), ' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
      DWORD read = 0;
      ReadConsoleOutputCharacterA(screen, row.data(), DWORD(row.size()), COORD{0, y}, &read);
      const size_t end = row.find_last_not_of(' ');
      text += row.substr(0, end == std::string::npos ? 0 : end + 1) + "\n";
    }
  }
  // The row the cursor waits on is empty.
  while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0) text.pop_back();
  CloseHandle(screen);
  if (pressKey) {
    HANDLE keys =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    INPUT_RECORD press{};
    press.EventType = KEY_EVENT;
    press.Event.KeyEvent.bKeyDown = TRUE;
    press.Event.KeyEvent.wRepeatCount = 1;
    press.Event.KeyEvent.wVirtualKeyCode = VK_SPACE;
    press.Event.KeyEvent.uChar.AsciiChar = ' ';
    DWORD written = 0;
    WriteConsoleInputA(keys, &press, 1, &written);
    CloseHandle(keys);
  }
  FreeConsole();
  return text;
}

struct ToolCase {
  const char* program;
  const char* arguments;
  DWORD status;
  const char* says;  // the program's own output, one line
  const char* hint;  // what it adds on a console of its own, or ""
};

const ToolCase kTools[] = {
    {"zqk-config.exe", "", 2, "zqk-config: no command given (zqk-config --help lists the commands)",
     "zqk-settings.exe, in the same folder, is the window for the same settings.\n"},
    {"zqk-config.exe", "--version", 0, "zqk-config " ZQK_VERSION, ""},
    {"zqk-selftest.exe", "--version", 0, "zqk-selftest " ZQK_VERSION, ""},
};

std::string Command(const ToolCase& c) {
  // Appended piece by piece: GCC 12 sees a false overlap in "..." + string.
  std::string command = ProgramDirectory();
  command.insert(0, 1, '"');
  command += c.program;
  command += '"';
  if (*c.arguments != '\0') command.append(" ").append(c.arguments);
  return command;
}

constexpr const char* kPrompt = "Press any key to close this window.";

TEST(ConsolePause, StartedOnAConsoleOfItsOwnWaitsForAKeyAfterSayingSo) {
  for (const ToolCase& c : kTools) {
    SCOPED_TRACE(Command(c));
    Started started = StartInNewConsole(Command(c), nullptr);
    if (!started.ok) continue;
    // Still there: it waits for the key.
    ASSERT_EQ(WaitForSingleObject(started.process.hProcess, 3000), DWORD{WAIT_TIMEOUT});
    const std::string screen = ReadConsoleOf(started.process.dwProcessId, true);
    EXPECT_EQ(screen, std::string(c.says) + "\n" + c.hint + kPrompt + "\n");
    // The key ends it, with the status of the run.
    ASSERT_EQ(WaitForSingleObject(started.process.hProcess, 10000), DWORD{WAIT_OBJECT_0});
    DWORD status = 0;
    GetExitCodeProcess(started.process.hProcess, &status);
    EXPECT_EQ(status, c.status);
    Close(&started);
  }
}

TEST(ConsolePause, FromAPromptOrWithItsOutputInAFileItNeverWaits) {
  char directory[MAX_PATH] = {};
  GetTempPathA(sizeof directory, directory);
  const std::string outputPath = std::string(directory) + "zqk-console-pause-" +
                                 std::to_string(GetCurrentProcessId()) + ".txt";
  for (const ToolCase& c : kTools) {
    for (const bool fromPrompt : {true, false}) {
      SCOPED_TRACE(Command(c) + (fromPrompt ? " from cmd /c" : " with its output in a file"));
      SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
      HANDLE output = fromPrompt ? nullptr
                                 : CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                               &inherit, CREATE_ALWAYS, 0, nullptr);
      // cmd /c shares its console with the program, as a prompt does.
      Started started =
          StartInNewConsole(fromPrompt ? "cmd.exe /c \"" + Command(c) + "\"" : Command(c), output);
      if (!started.ok) continue;
      const bool ended = WaitForSingleObject(started.process.hProcess, 15000) == WAIT_OBJECT_0;
      EXPECT_TRUE(ended) << "it waited";
      if (fromPrompt && !ended) ReadConsoleOf(started.process.dwProcessId, true);
      DWORD status = 0;
      GetExitCodeProcess(started.process.hProcess, &status);
      EXPECT_EQ(status, c.status);
      Close(&started);
      if (output != nullptr) {
        CloseHandle(output);
        char text[512] = {};
        HANDLE file =
            CreateFileA(outputPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD read = 0;
        ReadFile(file, text, sizeof text - 1, &read, nullptr);
        CloseHandle(file);
        EXPECT_EQ(std::string(text), std::string(c.says) + "\r\n");
        DeleteFileA(outputPath.c_str());
      }
    }
  }
}

}  // namespace
