// A stand-in for the programs zqk-settings.exe starts, in its tests. As
// zqk-selftest.exe for Make a report...: with --report FILE it writes its
// own arguments into FILE and ends with status 0; with
// ZQK_STUB_SELFTEST=fail it writes nothing, says why on its standard error
// and ends with status 1. As zqk-display-check.exe for Show on my
// display...: with ZQK_STUB_COMMAND_LINE=FILE it writes its whole command
// line, as Windows gave it, into FILE and ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("ZQK_STUB_COMMAND_LINE");
  if (record != nullptr && record[0] != '\0') {
    FILE* file = std::fopen(record, "wb");
    if (file == nullptr) return 1;
    std::fputs(GetCommandLineA(), file);
    std::fclose(file);
    return 0;
  }
  const char* mode = std::getenv("ZQK_STUB_SELFTEST");
  if (mode != nullptr && std::strcmp(mode, "fail") == 0) {
    std::fputs("zqk-selftest: cannot write the report: the disk is full\n", stderr);
    return 1;
  }
  std::string arguments;
  const char* report = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) arguments += ' ';
    arguments += argv[i];
    if (std::strcmp(argv[i], "--report") == 0 && i + 1 < argc) report = argv[i + 1];
  }
  if (report == nullptr) return 2;
  FILE* file = std::fopen(report, "wb");
  if (file == nullptr) return 1;
  std::fputs(arguments.c_str(), file);
  std::fclose(file);
  return 0;
}
