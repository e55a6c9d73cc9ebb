// zqk-settings.exe: the window for the plug-in's slot settings; with
// --write, the elevated helper that makes one write for it.
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <string>
#include <vector>

#include "tools/common/wide_text.h"
#include "tools/settings/elevated_write.h"
#include "tools/settings/settings_window.h"
#include "zqk_version.h"

namespace {

constexpr const char* kUsage =
    "usage: zqk-settings [--help | --version]\n"
    "\n"
    "Opens the window for the settings of the over/under display plug-in: the four\n"
    "slots in HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS, in the registry view\n"
    "the 32-bit plug-in reads, and the frame they make. zqk-config.exe changes the\n"
    "same settings from a command prompt.\n";

// To the standard output, or to the console of the prompt it was started
// from: a window program has none of its own.
void Print(const std::string& text) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if ((output == nullptr || output == INVALID_HANDLE_VALUE) &&
      AttachConsole(ATTACH_PARENT_PROCESS)) {
    output = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  }
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(output, text.data(), DWORD(text.size()), &written, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(NarrowAnsi(words[i]));
  LocalFree(words);

  if (!args.empty() && args[0] == "--write") {
    return RunElevatedWrite(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  if (!args.empty() && args[0] == "--version") {
    Print(std::string("zqk-settings ") + ZQK_VERSION + "\n");
    return 0;
  }
  if (!args.empty()) {
    const bool help = args[0] == "--help" || args[0] == "-h";
    Print(help ? kUsage : "zqk-settings: unknown option '" + args[0] + "'\n" + kUsage);
    return help ? 0 : 2;
  }
  if (!OpenSettingsWindow(instance, show)) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (root != nullptr && IsDialogMessageW(root, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return int(message.wParam);
}
