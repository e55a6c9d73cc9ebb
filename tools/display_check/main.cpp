// zqk-display-check.exe: the plug-in's frame on the user's own display, or
// (--check) the same loop read back and compared, or (--bench) timed; --write is the elevated
// copy's one registry write for Enter.
#include <windows.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "tools/common/console_pause.h"
#include "tools/display_check/display_check.h"
#include "tools/display_check/options.h"
#include "tools/settings/elevated_write.h"
#include "zqk_version.h"

namespace {

int Run(const DisplayCheckOptions& options, FILE* out) {
  try {
    return RunDisplayCheck(options, out, stderr);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "zqk-display-check: out of memory for frames of this size (try a smaller "
                 "--size)\n");
    return DISPLAY_CHECK_EXIT_UNUSABLE;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--write") {
    return RunElevatedWrite(std::vector<std::string>(argv + 2, argv + argc));
  }
  const ConsoleFacts console = ReadConsoleFacts();
  DisplayCheckOptions options;
  std::string error;
  if (!ParseDisplayCheckOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "zqk-display-check: %s\n", error.c_str());
    return EndConsoleRun(DISPLAY_CHECK_EXIT_UNUSABLE, console, stdout, nullptr, WaitForConsoleKey);
  }
  if (options.help || options.version) {
    if (options.help) {
      std::fputs(DisplayCheckUsageText(), stdout);
    } else {
      std::printf("zqk-display-check %s\n", ZQK_VERSION);
    }
    return EndConsoleRun(DISPLAY_CHECK_EXIT_PASSED, console, stdout, nullptr, WaitForConsoleKey);
  }
  if (options.check || options.bench) {
    return EndConsoleRun(Run(options, stdout), console, stdout, nullptr, WaitForConsoleKey);
  }
  // Double-clicked: the window is all there is; the console Windows made
  // for the program goes.
  if (ConsoleIsOursAlone(console)) FreeConsole();
  FILE* nowhere = std::fopen("NUL", "w");
  const int status = Run(options, nowhere != nullptr ? nowhere : stdout);
  if (nowhere != nullptr) std::fclose(nowhere);
  return status;
}
