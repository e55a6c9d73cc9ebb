/*
 * Keeps a console window open until a key is pressed, if this process has it to itself.
 * EndConsoleRun decides from facts handed to it and waits through a function pointer, so both can
 * be replaced by a caller.
 */
#include "tools/common/console_pause.h"

#include <windows.h>

namespace {

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  // GetConsoleMode fails for a file or pipe, which is what tells a redirected stream apart.
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

ConsoleFacts ReadConsoleFacts() {
  // Two entries are enough to tell "only us" from "others too".
  DWORD processes[2] = {};
  return ConsoleFacts{GetConsoleProcessList(processes, 2), IsConsole(STD_INPUT_HANDLE),
                      IsConsole(STD_OUTPUT_HANDLE)};
}

bool ConsoleIsOursAlone(const ConsoleFacts& facts) {
  return facts.processesOnConsole == 1 && facts.inputIsConsole && facts.outputIsConsole;
}

void WaitForConsoleKey() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // Keys pressed while the program ran do not count.
  FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    // A failed read ends the wait; looping on would never finish.
    if (!ReadConsoleInputA(input, &record, 1, &read) || read == 0) return;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
    if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) return;
  }
}

int EndConsoleRun(int status, const ConsoleFacts& facts, FILE* out, const char* hint,
                  void (*waitForKey)()) {
  if (!ConsoleIsOursAlone(facts)) return status;
  // Brings out pending error text before the prompt.
  std::fflush(stderr);
  if (hint != nullptr) std::fputs(hint, out);
  std::fputs(CONSOLE_PAUSE_PROMPT, out);
  std::fflush(out);
  waitForKey();
  return status;
}
