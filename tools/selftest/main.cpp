#include <cstdio>
#include <new>

#include "tools/common/console_pause.h"
#include "tools/selftest/options.h"
#include "tools/selftest/selftest.h"

namespace {

int Run(int argc, char** argv) {
  try {
    return RunSelftest(argc, argv, stdout, stderr);
  } catch (const std::bad_alloc&) {
    // A large frame in a 32-bit process: the pictures and read-backs of one
    // case did not fit.
    std::fflush(stdout);
    std::fprintf(stderr,
                 "zqk-selftest: out of memory for a frame of this size (try a smaller --size)\n");
    return SELFTEST_EXIT_UNUSABLE;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const ConsoleFacts console = ReadConsoleFacts();
  return EndConsoleRun(Run(argc, argv), console, stdout, nullptr, WaitForConsoleKey);
}
