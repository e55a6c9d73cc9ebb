// A console program double-clicked in Explorer gets a console window of its
// own, which closes the moment the program ends: before its output can be
// read. Such a program waits for a key before it ends; one started from a
// prompt, or with its output going to a file or pipe, never does.
#pragma once

#include <cstdint>
#include <cstdio>

// What decides whether the program waits.
struct ConsoleFacts {
  uint32_t processesOnConsole;  // GetConsoleProcessList's count: 0 without a console
  bool inputIsConsole;          // standard input reads the console's keys
  bool outputIsConsole;         // standard output writes to the console
};

// The facts for this process.
ConsoleFacts ReadConsoleFacts();

// True when no other process shares the console (no prompt started the
// program) and both standard input and output are that console.
bool ConsoleIsOursAlone(const ConsoleFacts& facts);

// Blocks until a key (other than Shift, Ctrl or Alt alone) is pressed on
// the console.
void WaitForConsoleKey();

constexpr const char* CONSOLE_PAUSE_PROMPT = "Press any key to close this window.\n";

// The last thing a console program does: when the console is its own,
// writes `hint` (if not null) and the prompt to `out`, then calls
// `waitForKey`. Returns `status`, the program's exit status.
int EndConsoleRun(int status, const ConsoleFacts& facts, FILE* out, const char* hint,
                  void (*waitForKey)());
