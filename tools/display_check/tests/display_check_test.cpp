// zqk-display-check.exe as a user meets it: the keys (pure, and then pressed
// on the running window, which names what the plug-in composes with in its
// title), the write on Enter with and without administrator rights, a
// plug-in that swaps the eyes, which the check must catch, and the picture
// the docs show.
#include "tools/display_check/display_check.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tools/config/tests/registry_dump.h"
#include "tools/display_check/controls.h"
#include "tools/settings/control_ids.h"

namespace {

const std::string kParent = "SOFTWARE\\ZQK\\VANTREL\\ORKAS";

std::string SlotPath(uint32_t slot) {
  std::string path = kParent;
  path += "\\";
  path += std::to_string(slot);
  return path;
}

std::string Dump() { return DumpTree(HKEY_LOCAL_MACHINE, kParent); }

std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string text = path;
  return text.substr(0, text.find_last_of("\\/") + 1);
}

// "PATH\zqk-display-check.exe" ARGUMENTS
std::string CommandLine(const std::string& arguments) {
  std::string line = "\"";
  line += ProgramFolder();
  line += "zqk-display-check.exe\" ";
  line += arguments;
  return line;
}

bool WaitFor(const std::function<bool()>& done, DWORD milliseconds = 30000) {
  for (DWORD waited = 0; waited < milliseconds; waited += 50) {
    if (done()) return true;
    Sleep(50);
  }
  return done();
}

TEST(Keys, EachKeyChangesWhatItSaysAndNothingElse) {
  struct Case {
    uint32_t key;
    bool shift;
    bool alt;
    SlotValues after;
    KeyAction action;
  };
  const SlotValues start{1, 5, 20, 3};
  const Case cases[] = {
      {KEY_SPACE, false, false, {0, 5, 20, 3}, KeyAction::kValuesChanged},
      {KEY_UP, false, false, {1, 5, 21, 3}, KeyAction::kValuesChanged},
      {KEY_UP, true, false, {1, 5, 30, 3}, KeyAction::kValuesChanged},
      {KEY_DOWN, false, false, {1, 5, 19, 3}, KeyAction::kValuesChanged},
      {KEY_DOWN, true, false, {1, 5, 10, 3}, KeyAction::kValuesChanged},
      {KEY_PAGE_UP, true, false, {1, 15, 20, 3}, KeyAction::kValuesChanged},
      {KEY_PAGE_DOWN, true, false, {1, 0, 20, 3}, KeyAction::kValuesChanged},  // not below 0
      {KEY_HOME, false, false, {1, 5, 20, 4}, KeyAction::kValuesChanged},
      {KEY_END, true, false, {1, 5, 20, 0}, KeyAction::kValuesChanged},
      {KEY_F2, false, false, {1, 0, 0, 0}, KeyAction::kValuesChanged},
      {KEY_F3, false, false, {1, 0, 45, 0}, KeyAction::kValuesChanged},
      {KEY_F4, false, false, {1, 0, 30, 0}, KeyAction::kValuesChanged},
      {KEY_RETURN, false, false, start, KeyAction::kWrite},
      {KEY_RETURN, false, true, start, KeyAction::kToggleFullscreen},
      {KEY_UP, false, true, start, KeyAction::kNone},
      {KEY_ESCAPE, false, false, start, KeyAction::kLeave},
      {'Q', false, false, start, KeyAction::kNone},
  };
  for (const Case& c : cases) {
    ViewState state{start, 0, false};
    EXPECT_EQ(ApplyKey(&state, c.key, c.shift, c.alt, 2), c.action) << c.key;
    EXPECT_TRUE(state.values == c.after) << "key " << c.key << " shift " << c.shift;
    EXPECT_EQ(state.sampleIndex, 0u);
    EXPECT_FALSE(state.help);
  }
  ViewState state{{0, BAND_ROWS_LIMIT - 3, 0, 0}, 0, false};
  ApplyKey(&state, KEY_PAGE_UP, true, false, 1);
  EXPECT_EQ(state.values.top, BAND_ROWS_LIMIT);  // not past the plug-in's limit
  // M steps through the multisample types the device offers, and back to none.
  EXPECT_EQ(ApplyKey(&state, KEY_M, false, false, 1), KeyAction::kNone);
  EXPECT_EQ(ApplyKey(&state, KEY_M, false, false, 3), KeyAction::kSamplesChanged);
  EXPECT_EQ(state.sampleIndex, 1u);
  ApplyKey(&state, KEY_M, false, false, 3);
  ApplyKey(&state, KEY_M, false, false, 3);
  EXPECT_EQ(state.sampleIndex, 0u);
  EXPECT_EQ(ApplyKey(&state, KEY_F1, false, false, 3), KeyAction::kHelpToggled);
  EXPECT_TRUE(state.help);
}

// One run of the program with a window; ended when the case ends.
class DisplayWindow {
 public:
  DisplayWindow(const std::string& arguments, const char* elevation) {
    if (elevation != nullptr) SetEnvironmentVariableA(ZQK_SETTINGS_ELEVATION_VARIABLE, elevation);
    std::string commandLine = CommandLine(arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process_);
    SetEnvironmentVariableA(ZQK_SETTINGS_ELEVATION_VARIABLE, nullptr);
    EXPECT_TRUE(started) << GetLastError();
    if (!started) return;
    WaitFor([&] {
      window_ = FindWindowW(ZQK_DISPLAY_CHECK_WINDOW_CLASS, nullptr);
      return window_ != nullptr && Title().find("slot") != std::string::npos;
    });
    EXPECT_NE(window_, nullptr) << "no window";
  }
  ~DisplayWindow() {
    if (process_.hProcess == nullptr) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 99);
      WaitForSingleObject(process_.hProcess, 10000);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  std::string Title() const {
    char text[512] = {};
    GetWindowTextA(window_, text, sizeof text);
    return text;
  }
  // A key as the keyboard sends it; Shift is held through the keyboard's
  // state, so only plain presses here.
  void Press(UINT key) const {
    PostMessageW(window_, WM_KEYDOWN, key, 1);
    PostMessageW(window_, WM_KEYUP, key, 0xC0000001);
  }
  bool TitleBecomes(const std::string& text) const {
    return WaitFor([&] { return Title() == text; }, 20000);
  }
  DWORD ExitStatus(DWORD milliseconds = 30000) const {
    if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0) return 99;
    DWORD status = 99;
    GetExitCodeProcess(process_.hProcess, &status);
    return status;
  }

 private:
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

class Window : public testing::Test {
 protected:
  void SetUp() override { RemoveTree(HKEY_LOCAL_MACHINE, kParent); }
  void TearDown() override { RemoveTree(HKEY_LOCAL_MACHINE, kParent); }
};

// The keys change what the plug-in composes with at once, the slot on disk
// only on Enter; a refused prompt leaves it as it was, Esc leaves without
// writing, and Enter with the rights writes the four values and leaves.
TEST_F(Window, KeysShowAtOnceAndOnlyEnterWritesTheSlot) {
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(1), L"MidBlackLines", 12);
  const std::string before = Dump();
  const std::string stem = "zqk-display-check - slot 1: ";
  {
    DisplayWindow run("--slot 1 --size 320x240", "decline");
    EXPECT_EQ(run.Title(), stem + "RIGHT ON TOP, bands 0/12/0, plain");
    run.Press(VK_SPACE);
    EXPECT_TRUE(run.TitleBecomes(stem + "LEFT ON TOP, bands 0/12/0, plain (not written)"))
        << run.Title();
    run.Press(VK_F3);
    run.Press(VK_UP);
    run.Press(VK_PRIOR);
    run.Press(VK_HOME);
    run.Press(VK_HOME);
    EXPECT_TRUE(run.TitleBecomes(stem + "LEFT ON TOP, bands 1/46/2, plain (not written)"))
        << run.Title();
    EXPECT_EQ(Dump(), before);
    run.Press(VK_RETURN);
    EXPECT_TRUE(run.TitleBecomes(
        stem +
        "LEFT ON TOP, bands 1/46/2, plain (not written) - NOT WRITTEN: writing "
        "HKEY_LOCAL_MACHINE needs administrator rights, and Windows was not given them (the "
        "prompt was declined); nothing was changed"))
        << run.Title();
    EXPECT_EQ(Dump(), before);
    run.Press(VK_ESCAPE);
    EXPECT_EQ(run.ExitStatus(), 0u);
    EXPECT_EQ(Dump(), before);
  }
  {
    DisplayWindow run("--slot 1 --size 320x240", "accept");
    run.Press(VK_F4);
    run.Press(VK_SPACE);
    EXPECT_TRUE(run.TitleBecomes(stem + "LEFT ON TOP, bands 0/30/0, plain (not written)"))
        << run.Title();
    run.Press(VK_RETURN);
    EXPECT_EQ(run.ExitStatus(), 0u);
    std::string written = "[";
    written += kParent;
    written += "]\n[";
    written += SlotPath(1);
    written +=
        "]\n  BottomBlackLines type 4: 00 00 00 00\n"
        "  LeftOnTop type 4: 01 00 00 00\n"
        "  MidBlackLines type 4: 1e 00 00 00\n"
        "  TopBlackLines type 4: 00 00 00 00\n";
    EXPECT_EQ(Dump(), written);
  }
}

// Runs the program to its end; its exit status and what it printed.
DWORD RunCheck(const std::string& arguments, std::string* output) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  CreatePipe(&read, &write, &inherit, 0);
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  std::string commandLine = CommandLine(arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = write;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "cannot start zqk-display-check.exe: " << GetLastError();
    return 99;
  }
  CloseHandle(write);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
    output->append(buffer, got);
  CloseHandle(read);
  WaitForSingleObject(process.hProcess, 120000);
  DWORD status = 99;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return status;
}

// A plug-in that puts each eye in the other's half answers RESULT_OK: only
// the frame read back tells, on every frame.
TEST(Check, AFrameWithTheEyesSwappedFails) {
  std::string output;
  const std::string plugin = ProgramFolder() + "selftest-test-plugins\\zqk_test_swapped_eyes.dll";
  EXPECT_EQ(RunCheck("--check --frames 6 --size 320x240 --dll \"" + plugin + "\"", &output), 1u)
      << output;
  EXPECT_NE(output.find("FAIL frame 0 320x240 plain, RIGHT ON TOP, bands 0/0/0: row 0 of 240 (in "
                        "the upper image) is wrong"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("passed, 6 failed\r\n"), std::string::npos) << output;
}

// A short benchmark on the runtime at hand: the lines a script reads, in
// order, and an exit status of 0.
TEST(Bench, AShortRunPrintsItsLines) {
  std::string output;
  EXPECT_EQ(RunCheck("--bench --frames 5 --size 160x120 --cpu-ms 1", &output), 0u) << output;
  const std::string ms = "[0-9]+\\.[0-9]{2} ms";
  const std::string ratio = "ratio [0-9]+\\.[0-9]{3}\r\n";
  const std::regex lines(
      "NOTE bench: slot 0, [^\r]*; 4 rounds of 4 blocks of 5 frames, the first 1 of each left "
      "out\r\n"
      "bench 160x120 plain cpu 1 ms: with " +
      ms + ", without " + ms + ", hook " + ms + ", " + ratio +
      "bench 160x120 plain cpu 1 ms copy: with " + ms + ", without " + ms + ", copy " + ms + ", " +
      ratio + "bench 160x120 plain scene: " + ms +
      "\r\n"
      "NOTE bench: the hook answered 20 x 0x00000000 RESULT_OK; 16 frames of each kind timed\r\n");
  EXPECT_TRUE(std::regex_search(output, lines)) << output;
}

// The picture docs/zqk-display-check.png shows: the last frame of a check
// as presented, status lines included, begun at 960x540 and resized to
// 720x404 on the way, with every band set.
TEST(Check, WritesThePictureForTheDocs) {
  const std::string path = std::string(ZQK_DISPLAY_CHECK_SHOTS) + "/zqk-display-check.png";
  DeleteFileA(path.c_str());
  std::string output;
  EXPECT_EQ(RunCheck("--check --frames 30 --size 960x540 --png \"" + path + "\"", &output), 0u)
      << output;
  EXPECT_NE(output.find("0 failed"), std::string::npos) << output;
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << output;
}

}  // namespace
