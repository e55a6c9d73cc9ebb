#include "tools/common/console_pause.h"
#include "tools/config/config.h"

int main(int argc, char** argv) {
  const ConsoleFacts console = ReadConsoleFacts();
  // Double-clicked, there is no command: point to the window that changes
  // the same settings without one.
  const char* hint =
      argc < 2 ? "zqk-settings.exe, in the same folder, is the window for the same settings.\n"
               : nullptr;
  return EndConsoleRun(RunConfig(argc, argv, stdout, stderr), console, stdout, hint,
                       WaitForConsoleKey);
}
