// zqk-settings.exe as a user meets it: the test starts the built program,
// drives it only through its controls with window messages, and reads the
// registry, the files it writes and the screen.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "compose/layout.h"
#include "tools/common/file_io.h"
#include "tools/common/png_write.h"
#include "tools/common/system_error.h"
#include "tools/config/tests/registry_dump.h"
#include "tools/config/tests/test_folders.h"
#include "tools/settings/control_ids.h"
#include "tools/settings/frame_picture.h"
#include "tools/settings/window_kit.h"
#include "tools/slots/export.h"
#include "tools/slots/show.h"
#include "zqk_version.h"

namespace {

// Screen coordinates in pixels, whatever DPI the window runs at.
const bool kDpiAware = SetProcessDPIAware() != FALSE;

// The numbered subkeys of this key are the slots. The tests work on the real key in
// HKEY_LOCAL_MACHINE and the fixture removes the whole tree around each case, so settings held
// there do not outlive a test run.
const std::string kParent = "SOFTWARE\\ZQK\\VANTREL\\ORKAS";

std::string SlotPath(uint32_t slot) { return kParent + "\\" + std::to_string(slot); }

// Comparing the whole tree as text, rather than single values, also catches a key or value that
// should not have been written. A missing tree gives the line "(no key ...)", which the cases use
// to show that nothing was written at all.
std::string Dump() { return DumpTree(HKEY_LOCAL_MACHINE, kParent); }

// The dump of one slot key holding exactly the four settings (Wine's
// registry enumerates values by name).
std::string FourDwords(uint32_t slot, uint32_t left, uint32_t top, uint32_t middle,
                       uint32_t bottom) {
  // A REG_DWORD (type 4) is stored with its low byte first, so 10 prints as "0a 00 00 00" and 300
  // as "2c 01 00 00".
  auto line = [](const char* name, uint32_t value) {
    char text[96];
    std::snprintf(text, sizeof text, "  %s type 4: %02x %02x %02x %02x\n", name, value & 0xFF,
                  (value >> 8) & 0xFF, (value >> 16) & 0xFF, value >> 24);
    return std::string(text);
  };
  // The lines go in name order (Bottom, Left, Mid, Top), not in the order of the parameters. The
  // parent's line comes first and carries no values, so this text equals a full dump only when no
  // other slot exists and the parent key holds nothing itself.
  return "[" + kParent + "]\n[" + SlotPath(slot) + "]\n" + line("BottomBlackLines", bottom) +
         line("LeftOnTop", left) + line("MidBlackLines", middle) + line("TopBlackLines", top);
}

// The result keeps its trailing backslash, so a file name is appended to it directly. The programs
// under test are expected beside the test's own executable.
std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string text = path;
  return text.substr(0, text.find_last_of("\\/") + 1);
}

// GetTempPathA ends its answer with a backslash, so the name follows directly. The names are the
// same in every run, which is why cases delete a file before they rely on its absence.
std::string TempPath(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + "zqk-settings-test-" + name;
}

// Polls every 50 ms, so the default allows 400 tries. Only the sleeps are counted: a slow `done`
// makes the wait longer than `milliseconds`. `done` may run many times, so it must bear repeating.
bool WaitFor(const std::function<bool()>& done, DWORD milliseconds = 20000) {
  for (DWORD waited = 0; waited < milliseconds; waited += 50) {
    if (done()) return true;
    Sleep(50);
  }
  // One more look after the last sleep, so that a condition met during those 50 ms still counts.
  return done();
}

// The zeroed buffer makes a failed call, such as one for a window that has just gone, give an
// empty name that matches no class.
std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The process's visible top-level window of `className`, or null.
HWND FindWindowOf(DWORD process, const wchar_t* className) {
  struct Search {
    DWORD process;
    const wchar_t* className;
  } search{process, className};
  // Walks the top-level windows from the top of the Z order down, so with several matches the
  // uppermost one is returned.
  for (HWND window = GetTopWindow(nullptr); window != nullptr;
       window = GetWindow(window, GW_HWNDNEXT)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // A window that exists but is not shown yet is passed over, so a caller that waits for a match
    // gets a window already on the screen.
    if (owner == search.process && IsWindowVisible(window) && ClassOf(window) == search.className) {
      return window;
    }
  }
  return nullptr;
}

// Sends WM_GETTEXT itself because GetWindowText does not read the text of a control in another
// process. The system copies the buffer across for this message. Characters outside ASCII come
// back as '?', so expected texts can be plain strings.
std::string Text(HWND control) {
  const LRESULT length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
  // One more for the terminating null; the zero fill also ends the copying loop at once if nothing
  // was written.
  std::vector<wchar_t> text(size_t(length) + 1, 0);
  SendMessageW(control, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()));
  std::string narrow;
  for (const wchar_t* c = text.data(); *c != 0; ++c) narrow.push_back(*c < 0x80 ? char(*c) : '?');
  return narrow;
}

// The show functions end lines with "\n", while a multi-line edit control holds "\r\n": "a\nb"
// becomes "a\r\nb". The text must not hold "\r\n" already, or the "\r" would be doubled.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// One run of the program; it is ended when the case ends.
class SettingsWindow {
 public:
  using Environment = std::vector<std::pair<const char*, std::string>>;
  // `folder`: where the zqk-settings.exe to start is; the build folder when
  // empty.
  explicit SettingsWindow(const Environment& environment = {}, const std::string& folder = "") {
    // Set for the program only: the test's own values come back after.
    std::vector<std::pair<const char*, std::string>> kept;
    // The program inherits the environment of this process, so the values are set here just before
    // the start and put back just after it. The program keeps the copy it was started with.
    for (const auto& [name, value] : environment) {
      char was[32768];
      const DWORD length = GetEnvironmentVariableA(name, was, sizeof was);
      // A variable that was unset and one that was empty are both kept as "", and the loop after
      // the start removes both.
      kept.push_back({name, length > 0 && length < sizeof was ? std::string(was, length) : ""});
      SetEnvironmentVariableA(name, value.c_str());
    }
    // With no application name given, CreateProcess takes the program from the command line; the
    // quotes keep a folder with spaces in one piece.
    std::string commandLine = "\"";
    commandLine += folder.empty() ? ProgramFolder() : folder;
    commandLine += "zqk-settings.exe\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process_);
    for (const auto& [name, value] : kept) {
      SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
    }
    EXPECT_TRUE(started) << GetLastError();
    if (!started) return;
    // The start returns long before the window is up. Waiting here lets a case send messages as
    // soon as the constructor is done.
    WaitFor([&] {
      return (window_ = FindWindowOf(process_.dwProcessId, ZQK_SETTINGS_WINDOW_CLASS)) != nullptr;
    });
    // A constructor cannot use the ASSERT macros, which return from the function. So the failure
    // is only recorded here, and each case checks window() itself before going on.
    EXPECT_NE(window_, nullptr) << "no settings window";
  }
  // Ends a program that a case left open; one that closed by itself is only released. When the
  // start failed, the zeroed handle shows that there is nothing to end.
  ~SettingsWindow() {
    if (process_.hProcess == nullptr) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 99);
      // TerminateProcess only begins the end. The wait matters to what follows: the next run must
      // not find this one's window or writes, and a folder that holds the running .exe could not
      // be removed.
      WaitForSingleObject(process_.hProcess, 10000);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }

  HWND window() const { return window_; }
  DWORD processId() const { return process_.dwProcessId; }
  HWND Control(int id) const { return GetDlgItem(window_, id); }
  // The leading :: picks the free function, which this member's name hides.
  std::string Text(int id) const { return ::Text(Control(id)); }
  bool Enabled(int id) const { return IsWindowEnabled(Control(id)) != FALSE; }

  // Typing into a field: the edit control tells its parent, as it does for
  // every change.
  void Type(int id, const std::string& text) const {
    // SendMessage returns only when the program has handled the text and the notification its
    // parent got, so a case can check messages and buttons on the next line without waiting. The
    // widening is byte by byte and right for ASCII only.
    SendMessageW(Control(id), WM_SETTEXT, 0,
                 LPARAM(std::wstring(text.begin(), text.end()).c_str()));
  }
  // Returns when the click has been handled. A disabled button ignores it. A click that opens a
  // message box would not return until the box is answered, so such steps must be posted instead.
  void Click(int id) const { SendMessageW(Control(id), BM_CLICK, 0, 0); }
  void Choose(int id, int item) const {
    // CB_SETCURSEL changes the selection without telling the parent, so the notification a user's
    // choice would cause is sent as well. If it makes the window ask a question, this call blocks;
    // the case that expects one posts the message itself.
    SendMessageW(Control(id), CB_SETCURSEL, WPARAM(item), 0);
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(Control(id)));
  }
  void TypeFrameSize(const std::string& text) const {
    // Setting the combo box's text is followed by an explicit CBN_EDITCHANGE, the notification
    // that typing causes, so that the window reads the new size.
    Type(ID_FRAME, text);
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(ID_FRAME, CBN_EDITCHANGE),
                 LPARAM(Control(ID_FRAME)));
  }
  // A key pressed while `id` has the focus.
  void Press(int id, UINT key) const {
    // Posted, not sent: Enter, Esc and Tab are dialog keys handled in the program's message loop,
    // which a sent message never passes through. The call returns before the key is handled, so
    // the caller has to wait for its effect. In the key-up's 0xC0000001 the two top bits mean "was
    // down" and "is being released".
    PostMessageW(Control(id), WM_KEYDOWN, key, 1);
    PostMessageW(Control(id), WM_KEYUP, key, 0xC0000001);
  }
  bool Exited(DWORD milliseconds) const {
    return WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0;
  }

 private:
  // Zeroed, so a null hProcess means that no program was started.
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

// A message box of the program: its text, then the button pressed.
std::string AnswerMessageBox(const SettingsWindow& run, int button) {
  HWND box = nullptr;
  // #32770 is the window class of dialogs, message boxes included.
  WaitFor([&] { return (box = FindWindowOf(run.processId(), L"#32770")) != nullptr; }, 10000);
  if (box == nullptr) return "(no message box)";
  // 0xFFFF is the identifier of a message box's text control. The text is read before the button
  // is pressed, because the box is gone afterwards.
  const std::string text = Text(GetDlgItem(box, 0xFFFF));
  PostMessageW(box, WM_COMMAND, WPARAM(button), 0);
  return text;
}

// Takes effect for programs started afterwards, so it is called before a SettingsWindow is made.
// The ASSERT leaves only this function; the case goes on with its failure recorded.
void SetDpi(DWORD dpi) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), 4);
  RegCloseKey(key);
}

// Each case starts with no slots and at 96 DPI. The registry tree, the DPI value and the names of
// the temporary files are shared by all cases, so two cases must not run at the same time.
class Settings : public testing::Test {
 protected:
  void SetUp() override {
    // Removed here too, not just afterwards, since a test run that was cut short leaves its keys
    // behind.
    RemoveTree(HKEY_LOCAL_MACHINE, kParent);
    SetDpi(96);
  }
  void TearDown() override { RemoveTree(HKEY_LOCAL_MACHINE, kParent); }
};

// Follows one slot from the typed fields to the registry and back: nothing is written before
// Apply, Apply writes exactly the four values, and the status, notes and fields then show what was
// read back.
TEST_F(Settings, ApplyWritesTheFourDwordsAndShowsWhatThePluginReads) {
  SettingsWindow run;
  ASSERT_NE(run.window(), nullptr);
  EXPECT_NE(Text(run.window()).find(ZQK_VERSION), std::string::npos) << Text(run.window());
  EXPECT_EQ(run.Text(ID_NOTES), WithCrLf(ShowHeader() + ShowSlot(0)));

  run.Choose(ID_SLOT, 2);
  EXPECT_EQ(run.Text(ID_NOTES), WithCrLf(ShowHeader() + ShowSlot(2)));
  run.Click(ID_LEFT_ON_TOP);
  run.Type(ID_TOP, "10");
  // Hex input: 0x14 is 20. After Apply the field itself shows "20", because it is filled again
  // from the value read.
  run.Type(ID_MIDDLE, "0x14");
  run.Type(ID_BOTTOM, "30");
  EXPECT_TRUE(run.Enabled(ID_APPLY));
  EXPECT_EQ(Dump(), "(no key " + kParent + ")\n");
  run.Click(ID_APPLY);
  EXPECT_EQ(Dump(), FourDwords(2, 1, 10, 20, 30));
  EXPECT_EQ(run.Text(ID_STATUS),
            "Applied; read back as the plug-in reads it: slot 2: LeftOnTop=1 TopBlackLines=10 "
            "MidBlackLines=20 BottomBlackLines=30.");
  EXPECT_EQ(run.Text(ID_NOTES), WithCrLf(ShowHeader() + ShowSlot(2)));
  EXPECT_EQ(run.Text(ID_MIDDLE), "20");

  // Enter applies, from whichever field has the focus.
  run.Type(ID_BOTTOM, "7");
  // The key is only posted, so the write is waited for rather than checked at once.
  run.Press(ID_BOTTOM, VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return Dump() == FourDwords(2, 1, 10, 20, 7); })) << Dump();

  // Esc closes; with no change left, nothing is asked.
  run.Press(ID_TOP, VK_ESCAPE);
  EXPECT_TRUE(run.Exited(10000));
}

TEST_F(Settings, EachBadValueSaysWhyBesideItsFieldAndDisablesApply) {
  // Only the middle band is stored, so the other settings read as 0. The sums below count on this
  // 12.
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(1), L"MidBlackLines", 12);
  const std::string before = Dump();
  SettingsWindow run;
  ASSERT_NE(run.window(), nullptr);
  run.Choose(ID_SLOT, 1);
  ASSERT_EQ(run.Text(ID_MIDDLE), "12");

  struct Case {
    int field;
    const char* text;
    int messageField;
    const char* message;
  };
  // The limits are tried just past their edge: 0x100000000 is one more than 32 bits hold, and 4097
  // one more than a band may have. 4090 is allowed by itself, but 4090 + 12 + 0 = 4102 is 6 rows
  // too many for the three bands together.
  const Case cases[] = {
      {ID_TOP, "abc", ID_TOP_MESSAGE,
       "'abc' is not a number (decimal, or hex after 0x, at most 0xffffffff)"},
      {ID_TOP, "", ID_TOP_MESSAGE,
       "'' is not a number (decimal, or hex after 0x, at most 0xffffffff)"},
      {ID_MIDDLE, "-5", ID_MIDDLE_MESSAGE,
       "'-5' is not a number (decimal, or hex after 0x, at most 0xffffffff)"},
      {ID_MIDDLE, "0x100000000", ID_MIDDLE_MESSAGE,
       "'0x100000000' is not a number (decimal, or hex after 0x, at most 0xffffffff)"},
      {ID_BOTTOM, "4097", ID_BOTTOM_MESSAGE, "BottomBlackLines must be 0 to 4096 rows, not 4097"},
      {ID_TOP, "4090", ID_TOP_MESSAGE,
       "the bands of slot 1 would add up to 4102 rows (4090 + 12 + 0), more than 4096"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The old text is put back at the end of each round, so every case starts from the slot as
    // read and has a single bad field.
    const std::string kept = run.Text(c.field);
    run.Type(c.field, c.text);
    EXPECT_EQ(run.Text(c.messageField), c.message);
    EXPECT_FALSE(run.Enabled(ID_APPLY));
    // The picture is given up when a field has no usable value. 4090 is the exception: each band
    // is valid by itself and just the sum is too large, so its text does not start with "No
    // picture". The right side is false for that case alone.
    EXPECT_EQ(run.Text(ID_PICTURE_TEXT).rfind("No picture", 0) == 0,
              c.field != ID_TOP || c.text[0] != '4');
    // Neither the button nor Enter writes anything.
    run.Click(ID_APPLY);
    // IDOK is the command that Enter gives in a dialog. Sent directly, it is handled before the
    // next line, so the dump needs no wait.
    SendMessageW(run.window(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Dump(), before);
    // Revert depends on a difference, not on validity: a bad value can be undone though it cannot
    // be applied.
    EXPECT_TRUE(run.Enabled(ID_REVERT));
    run.Type(c.field, kept);
    EXPECT_EQ(run.Text(c.messageField), "");
    EXPECT_FALSE(run.Enabled(ID_APPLY));  // the slot as read again
  }
  // The sum's message stands beside the band typed last.
  run.Type(ID_TOP, "4000");
  run.Type(ID_BOTTOM, "100");
  EXPECT_EQ(run.Text(ID_TOP_MESSAGE), "");
  EXPECT_EQ(run.Text(ID_BOTTOM_MESSAGE),
            "the bands of slot 1 would add up to 4112 rows (4000 + 12 + 100), more than 4096");

  // Bands taller than the frame are valid settings: the picture says what
  // the plug-in does with such frames.
  run.Type(ID_TOP, "700");
  run.Type(ID_BOTTOM, "10");
  run.Choose(ID_FRAME, 1);
  EXPECT_EQ(run.Text(ID_FRAME), "1280x720");
  EXPECT_TRUE(run.Enabled(ID_APPLY));
  EXPECT_NE(run.Text(ID_PICTURE_TEXT).find("the plug-in leaves frames of 720 rows unchanged"),
            std::string::npos)
      << run.Text(ID_PICTURE_TEXT);

  // A frame size is typed, or refused beside its field.
  const std::pair<const char*, const char*> sizes[] = {
      {"800 x 600", ""},
      {"800", "the frame size must be WIDTHxHEIGHT, for example 1920x1080, not '800'"},
      {"5000x600", "each side of the frame must be 1 to 4096 pixels, not 5000x600"},
      {"0x600", "each side of the frame must be 1 to 4096 pixels, not 0x600"},
  };
  // Check needs a frame size to run with, so it is enabled exactly when the size has no message.
  // Spaces around the x are accepted.
  for (const auto& [size, message] : sizes) {
    run.TypeFrameSize(size);
    EXPECT_EQ(run.Text(ID_FRAME_MESSAGE), message) << size;
    EXPECT_EQ(run.Enabled(ID_CHECK), message[0] == '\0') << size;
  }
  EXPECT_EQ(Dump(), before);

  // Closing with changes asks first; No closes without writing.
  run.Type(ID_TOP, "1");
  // Posted, because closing opens a message box: a sent WM_CLOSE would hold this thread, which is
  // the one that has to answer the box.
  PostMessageW(run.window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(AnswerMessageBox(run, IDNO),
            "Slot 1 has changes that are not applied.\n\nApply them before closing?");
  EXPECT_TRUE(run.Exited(10000));
  EXPECT_EQ(Dump(), before);
}

TEST_F(Settings, RevertRereadsAndResetRemovesTheSlot) {
  // A string where a REG_DWORD belongs. Its first four bytes, the UTF-16 "1" and its terminator,
  // are 31 00 00 00, which read as the number 49. That is not 0, so the box is checked.
  PutString(HKEY_LOCAL_MACHINE, SlotPath(3), L"LeftOnTop", "1");
  // Registry names ignore case, so this value must be found as BottomBlackLines.
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(3), L"bottomblacklines", 10);
  // A second slot, there to show that resetting slot 3 leaves its neighbours alone.
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(0), L"TopBlackLines", 5);
  SettingsWindow run;
  ASSERT_NE(run.window(), nullptr);
  run.Choose(ID_SLOT, 3);
  EXPECT_EQ(SendMessageW(run.Control(ID_LEFT_ON_TOP), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(run.Text(ID_BOTTOM), "10");
  EXPECT_EQ(run.Text(ID_NOTES), WithCrLf(ShowHeader() + ShowSlot(3)));
  EXPECT_NE(run.Text(ID_NOTES).find("reads as 49"), std::string::npos);

  run.Type(ID_BOTTOM, "99");
  run.Click(ID_REVERT);
  EXPECT_EQ(run.Text(ID_BOTTOM), "10");
  EXPECT_EQ(run.Text(ID_STATUS),
            "Reread from the registry: slot 3: LeftOnTop=49 TopBlackLines=0 MidBlackLines=0 "
            "BottomBlackLines=10.");

  run.Click(ID_RESET);
  // Reset removes the slot's key itself, not just its values, since nothing is left in it. The
  // settings then read as 0 because they are absent, not because zeros were written.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, SlotPath(3)));
  EXPECT_EQ(Dump(),
            "[" + kParent + "]\n[" + SlotPath(0) + "]\n  TopBlackLines type 4: 05 00 00 00\n");
  EXPECT_EQ(run.Text(ID_BOTTOM), "0");
  EXPECT_EQ(run.Text(ID_STATUS),
            "Slot 3 reset: its settings are removed, and the plug-in reads each as 0.");
}

// Also used to make a file that is no program at all. The ASSERT returns from this helper only, so
// the calling case goes on with the failure recorded.
void WriteText(const std::string& path, const std::string& text) {
  std::string message;
  ASSERT_TRUE(WriteFileReplacing(path.c_str(), Utf16(text), &message)) << message;
}

// The variable gives the path that a user would pick in the file dialog, so no dialog has to be
// driven. Import and export share it: the export at the end overwrites the file imported before.
TEST_F(Settings, ImportAndExportGoThroughTheFileTheDialogNames) {
  const std::string file = TempPath("file.reg");
  SettingsWindow run(SettingsWindow::Environment{{ZQK_SETTINGS_FILE_VARIABLE, file}});
  ASSERT_NE(run.window(), nullptr);

  // A bad file writes nothing and says which line is wrong.
  WriteText(file,
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0]\r\n"
            "\"LeftOnTop\"=dword:00000001\r\n"
            "\"TopBlackLines\"=dword:00001388\r\n");
  run.Click(ID_IMPORT);
  EXPECT_EQ(run.Text(ID_STATUS),
            "Nothing imported: " + file + ":5: TopBlackLines must be 0 to 4096 rows, not 5000.");
  EXPECT_EQ(Dump(), "(no key " + kParent + ")\n");

  WriteText(file,
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\ZQK\\VANTREL\\ORKAS\\0]\r\n"
            "\"LeftOnTop\"=dword:00000001\r\n"
            "\"MidBlackLines\"=dword:0000001e\r\n"
            "\"Colour\"=\"blue\"\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
            "\"X\"=dword:00000001\r\n");
  run.Click(ID_IMPORT);
  EXPECT_EQ(run.Text(ID_STATUS),
            "Imported from " + file + ": slot 0.\r\nignored: " + file +
                ":6: \"Colour\": not one of the four settings\r\nignored: " + file +
                ":8: [HKEY_CURRENT_USER\\Software\\Other] and its values: not a slot key of the "
                "plug-in");
  // The two settings that the file does not name stay absent; the import does not fill them in
  // with zeros.
  EXPECT_EQ(Dump(),
            "[" + kParent + "]\n[" + SlotPath(0) +
                "]\n  LeftOnTop type 4: 01 00 00 00\n  MidBlackLines type 4: 1e 00 00 00\n");
  EXPECT_EQ(run.Text(ID_MIDDLE), "30");

  run.Click(ID_EXPORT);
  std::vector<uint8_t> exported;
  std::string message;
  ASSERT_TRUE(ReadWholeFile(file.c_str(), 1 << 20, &exported, &message)) << message;
  // Compared byte for byte with the exporting function linked into the test, run on the same
  // registry.
  EXPECT_EQ(exported, ExportSlots({0, 1, 2, 3}));
  EXPECT_EQ(run.Text(ID_STATUS),
            "Exported slots 0 to 3, as the registry holds them, to " + file + ".");
  DeleteFileA(file.c_str());
}

// The variable answers the administrator prompt in advance, so no one has to be there: the first
// run has it declined, the second accepted. A declined write must leave both the registry and the
// typed change as they were.
TEST_F(Settings, AWriteThatNeedsAdministratorRightsAsksWindowsForThem) {
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(1), L"TopBlackLines", 3);
  const std::string before = Dump();
  {
    SettingsWindow run(SettingsWindow::Environment{{ZQK_SETTINGS_ELEVATION_VARIABLE, "decline"}});
    ASSERT_NE(run.window(), nullptr);
    run.Type(ID_TOP, "8");
    run.Click(ID_APPLY);
    EXPECT_EQ(run.Text(ID_STATUS),
              "Not applied: writing HKEY_LOCAL_MACHINE needs administrator rights, and Windows "
              "was not given them (the prompt was declined); nothing was changed.");
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(run.Text(ID_TOP), "8");  // the change is still there to apply
    EXPECT_TRUE(run.Enabled(ID_APPLY));
    // Leaving the slot's change asks first (a posted notification: the
    // question waits for its answer).
    SendMessageW(run.Control(ID_SLOT), CB_SETCURSEL, 1, 0);
    PostMessageW(run.window(), WM_COMMAND, MAKEWPARAM(ID_SLOT, CBN_SELCHANGE),
                 LPARAM(run.Control(ID_SLOT)));
    EXPECT_EQ(AnswerMessageBox(run, IDNO),
              "Slot 0 has changes that are not applied.\n\nApply them before switching to slot 1?");
    // After No, the change to slot 0 is dropped and the fields fill with slot 1, whose stored top
    // band is 3.
    EXPECT_TRUE(WaitFor([&] { return run.Text(ID_TOP) == "3"; }));
    run.Click(ID_RESET);
    EXPECT_EQ(run.Text(ID_STATUS),
              "Not reset: writing HKEY_LOCAL_MACHINE needs administrator "
              "rights, and Windows was not given them (the prompt was "
              "declined); nothing was changed.");
    EXPECT_EQ(Dump(), before);
  }
  {
    SettingsWindow run(SettingsWindow::Environment{{ZQK_SETTINGS_ELEVATION_VARIABLE, "accept"}});
    ASSERT_NE(run.window(), nullptr);
    run.Type(ID_TOP, "8");
    run.Click(ID_APPLY);
    EXPECT_EQ(run.Text(ID_STATUS),
              "Applied with administrator rights; read back as the plug-in reads it: slot 0: "
              "LeftOnTop=0 TopBlackLines=8 MidBlackLines=0 BottomBlackLines=0.");
    // FourDwords supplies the parent's line and slot 0; slot 1's block is added behind it, since
    // the dump lists the slots in order. Slot 1 must still hold only its one value.
    EXPECT_EQ(Dump(), FourDwords(0, 0, 8, 0, 0) + "[" + SlotPath(1) +
                          "]\n  TopBlackLines type 4: 03 00 00 00\n");
  }
}

// The path comes without a trailing backslash. Callers that start a program from the folder add
// one, and take it off again for RemoveFolder.
std::string FreshFolder(const char* name) { return MakeEmptyFolder(TempPath(name)); }

// A failed read gives its message in brackets instead of failing the case. A comparison then shows
// the reason, and a WaitFor can poll for a file that does not exist yet.
std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string message;
  if (!ReadWholeFile(path.c_str(), 1 << 20, &bytes, &message)) return "(" + message + ")";
  return std::string(bytes.begin(), bytes.end());
}

// The parent key's own values as a dump shows them.
std::string ParentWith(const std::string& values) { return "[" + kParent + "]\n" + values; }
// The log's switch is a value of the parent key, not of a slot: one setting for all of them.
const char kLogOn[] = "  Log type 4: 01 00 00 00\n";
const char kLogOff[] = "  Log type 4: 00 00 00 00\n";

std::string FolderValue(const std::string& folder) {
  std::string text = "  LogFolder type 1:";
  // A REG_SZ (type 1) holds UTF-16 with its terminator, so a null is appended for the loop to
  // print too. For ASCII each character is its byte and 00: "C:" gives "43 00 3a 00 00 00".
  for (char c : folder + '\0') {
    char byte[8];
    std::snprintf(byte, sizeof byte, " %02x 00", uint8_t(c));
    text += byte;
  }
  return text + "\n";
}

// The log's setting shares Apply, Revert and the question at closing with the slot's fields,
// though it is stored elsewhere. The case changes it alone, then together with a slot, then
// through the elevated copy.
TEST_F(Settings, TheLogsBoxIsAppliedAndRevertedWithTheSlot) {
  // The default log folder lies under LOCALAPPDATA. Pointing that at an empty folder makes the
  // default path known and keeps it from existing, so Open folder starts out disabled.
  const std::string appData = FreshFolder("appdata");
  const std::string named = FreshFolder("logs");
  const std::string opened = TempPath("opened.txt");
  DeleteFileA(opened.c_str());
  const std::string defaultFolder = appData + "\\ZQK60OU_DD8";
  {
    SettingsWindow run(SettingsWindow::Environment{{"LOCALAPPDATA", appData},
                                                   {ZQK_SETTINGS_OPENED_VARIABLE, opened}});
    ASSERT_NE(run.window(), nullptr);
    EXPECT_EQ(SendMessageW(run.Control(ID_LOG), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(run.Text(ID_LOG_FOLDER), defaultFolder + " (default)");
    EXPECT_FALSE(run.Enabled(ID_OPEN_FOLDER));  // not made yet
    EXPECT_FALSE(run.Enabled(ID_APPLY));

    // The box alone is a change: Apply writes "Log" and no slot.
    run.Click(ID_LOG);
    EXPECT_TRUE(run.Enabled(ID_APPLY));
    EXPECT_TRUE(run.Enabled(ID_REVERT));
    run.Click(ID_APPLY);
    // The parent key with its one value and no slot key: an unchanged slot is not written along
    // with the log's switch.
    EXPECT_EQ(Dump(), ParentWith(kLogOn));
    EXPECT_EQ(run.Text(ID_STATUS),
              "Applied; read back as the plug-in reads it: log on, into the default folder " +
                  defaultFolder + ".");
    EXPECT_FALSE(run.Enabled(ID_APPLY));

    // Revert rereads the box and the folder zqk-config named meanwhile.
    PutString(HKEY_LOCAL_MACHINE, kParent, L"LogFolder", named);
    run.Click(ID_LOG);
    run.Click(ID_REVERT);
    EXPECT_EQ(SendMessageW(run.Control(ID_LOG), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(run.Text(ID_LOG_FOLDER), named + " (named)");
    EXPECT_FALSE(run.Enabled(ID_APPLY));
    ASSERT_TRUE(run.Enabled(ID_OPEN_FOLDER));
    run.Click(ID_OPEN_FOLDER);
    // With the variable set, the window records what it would open in this file. The line is the
    // target, a space and its arguments, of which a folder has none.
    EXPECT_EQ(ReadText(opened), named + " \n");

    // Off with a slot's change: both in one Apply; the named folder stays.
    run.Click(ID_LOG);
    run.Type(ID_TOP, "6");
    run.Click(ID_APPLY);
    // The dump has the parent's values before its slots. FourDwords starts with the parent's line
    // again, which is cut off here: the path plus "[", "]" and the line break, hence the 3.
    EXPECT_EQ(Dump(), ParentWith(kLogOff + FolderValue(named)) +
                          FourDwords(0, 0, 6, 0, 0).substr(kParent.size() + 3));
    EXPECT_EQ(run.Text(ID_STATUS),
              "Applied; read back as the plug-in reads it: slot 0: LeftOnTop=0 TopBlackLines=6 "
              "MidBlackLines=0 BottomBlackLines=0; log off.");

    // Closing with the box changed asks; No writes nothing.
    const std::string before = Dump();
    run.Click(ID_LOG);
    PostMessageW(run.window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(AnswerMessageBox(run, IDNO),
              "The log's setting is changed but not applied.\n\nApply it before closing?");
    EXPECT_TRUE(run.Exited(10000));
    EXPECT_EQ(Dump(), before);
  }
  // Through the administrator's copy of the program, as a standard user.
  RemoveTree(HKEY_LOCAL_MACHINE, kParent);
  {
    SettingsWindow run(SettingsWindow::Environment{{"LOCALAPPDATA", appData},
                                                   {ZQK_SETTINGS_ELEVATION_VARIABLE, "accept"}});
    ASSERT_NE(run.window(), nullptr);
    run.Click(ID_LOG);
    run.Click(ID_APPLY);
    EXPECT_EQ(run.Text(ID_STATUS),
              "Applied with administrator rights; read back as the plug-in reads it: log on, into "
              "the default folder " +
                  defaultFolder + ".");
    EXPECT_EQ(Dump(), ParentWith(kLogOn));
  }
  DeleteFileA(opened.c_str());
  RemoveFolder(appData);
  RemoveFolder(named);
}

// Make a report... runs zqk-selftest.exe from the program's own folder: a
// copy of zqk-settings.exe beside the tests' stand-in for it.
TEST_F(Settings, MakeAReportRunsTheSelfTestAndOffersTheFile) {
  // The backslash is part of these names because SettingsWindow puts the program's name straight
  // after the folder.
  const std::string withStub = FreshFolder("with-stub") + "\\";
  const std::string without = FreshFolder("without-selftest") + "\\";
  for (const std::string& folder : {withStub, without}) {
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "zqk-settings.exe").c_str(),
                          (folder + "zqk-settings.exe").c_str(), FALSE));
  }
  // The stub gets the real tool's name, as the window looks for zqk-selftest.exe by name in its
  // own folder. The other folder is left without one.
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "zqk_settings_stub_selftest.exe").c_str(),
                        (withStub + "zqk-selftest.exe").c_str(), FALSE));
  const std::string report = TempPath("report.zip");
  const std::string opened = TempPath("opened.txt");
  struct Case {
    const char* label;
    std::string folder;
    // Handed down through the window's environment to the stub; "fail" makes it end with the error
    // that the second case expects.
    const char* stub;  // ZQK_STUB_SELFTEST
    std::string status;
  };
  const Case cases[] = {
      {"written", withStub, "",
       "Report written to " + report + ". Show in folder opens its folder with it selected."},
      {"refused", withStub, "fail",
       "No report made: zqk-selftest: cannot write the report: the disk is full (exit status "
       "1)."},
      {"no self-test", without, "",
       "No report made: zqk-selftest.exe is not in " + without +
           ", beside zqk-settings.exe, where Make a report... looks for it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DeleteFileA(report.c_str());
    DeleteFileA(opened.c_str());
    SettingsWindow run(SettingsWindow::Environment{{ZQK_SETTINGS_FILE_VARIABLE, report},
                                                   {ZQK_SETTINGS_OPENED_VARIABLE, opened},
                                                   {"ZQK_STUB_SELFTEST", c.stub}},
                       c.folder);
    ASSERT_NE(run.window(), nullptr);
    // A slot and size other than those shown at the start, so that the command line recorded below
    // proves that the window's choices were passed on.
    run.Choose(ID_SLOT, 2);
    run.TypeFrameSize("640x360");
    EXPECT_FALSE(run.Enabled(ID_SHOW_REPORT));
    run.Click(ID_MAKE_REPORT);
    // The click returns while the tool may still run. The button's being enabled again marks the
    // end, and only then is the status final.
    EXPECT_TRUE(WaitFor([&] { return run.Enabled(ID_MAKE_REPORT); })) << run.Text(ID_STATUS);
    EXPECT_EQ(run.Text(ID_STATUS), c.status);
    const bool written = c.status.rfind("Report written", 0) == 0;
    EXPECT_EQ(run.Enabled(ID_SHOW_REPORT), written);
    // A report that was not made must leave no file, and Show in folder stays disabled because it
    // would have nothing to show.
    if (!written) {
      EXPECT_EQ(GetFileAttributesA(report.c_str()), INVALID_FILE_ATTRIBUTES);
      continue;
    }
    // The stub writes its own arguments as the report, so reading the file shows the command it
    // was run with.
    EXPECT_EQ(ReadText(report), "--report " + report + " --slot 2 --size 640x360");
    run.Click(ID_SHOW_REPORT);
    EXPECT_EQ(ReadText(opened), "explorer.exe /select,\"" + report + "\"\n");
  }
  DeleteFileA(report.c_str());
  DeleteFileA(opened.c_str());
  RemoveFolder(withStub.substr(0, withStub.size() - 1));
  RemoveFolder(without.substr(0, without.size() - 1));
}

// Show on my display... starts zqk-display-check.exe from the program's own
// folder and leaves it running: a copy of zqk-settings.exe beside the tests'
// stand-in, which records the command line it was given.
TEST_F(Settings, ShowOnMyDisplayStartsTheDisplayCheckForTheSlot) {
  const std::string withTool = FreshFolder("with-display-check") + "\\";
  const std::string without = FreshFolder("without-display-check") + "\\";
  const std::string notAProgram = FreshFolder("broken-display-check") + "\\";
  for (const std::string& folder : {withTool, without, notAProgram}) {
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "zqk-settings.exe").c_str(),
                          (folder + "zqk-settings.exe").c_str(), FALSE));
  }
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "zqk_settings_stub_selftest.exe").c_str(),
                        (withTool + "zqk-display-check.exe").c_str(), FALSE));
  // Has the right name but no executable content, so it is found and the start itself fails with
  // ERROR_BAD_EXE_FORMAT. The expected text is taken from the system, since its wording depends on
  // Windows.
  WriteText(notAProgram + "zqk-display-check.exe", "not a program");
  const std::string record = TempPath("command-line.txt");
  const std::string started = "zqk-display-check.exe started for slot 2: ";
  struct Case {
    const char* label;
    std::string folder;
    bool changed;  // a field differs from the slot as written
    std::string status;
  };
  const Case cases[] = {
      {"as written", withTool, false,
       started + "it shows the slot on your display; what Enter writes there, this window rereads "
                 "when you come back to it."},
      {"changed", withTool, true,
       started + "it shows the slot as written, not the window's changes; Apply first writes them "
                 "(then start it again to try them)."},
      {"missing", without, false,
       "Not shown: zqk-display-check.exe is not in " + without +
           ", beside zqk-settings.exe, where Show on my display... looks for it."},
      {"not a program", notAProgram, false,
       "Not shown: cannot start zqk-display-check.exe: " + SystemErrorText(ERROR_BAD_EXE_FORMAT) +
           "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DeleteFileA(record.c_str());
    SettingsWindow run(SettingsWindow::Environment{{"ZQK_STUB_COMMAND_LINE", record}}, c.folder);
    ASSERT_NE(run.window(), nullptr);
    run.Choose(ID_SLOT, 2);
    if (c.changed) run.Type(ID_TOP, "5");
    run.Click(ID_SHOW_ON_DISPLAY);
    EXPECT_EQ(run.Text(ID_STATUS), c.status);
    // When nothing was started, no command line may have been recorded, and the steps about coming
    // back to the window do not apply.
    if (c.status.rfind(started, 0) != 0) {
      EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES);
      continue;
    }
    const std::string commandLine = "\"" + c.folder + "zqk-display-check.exe\" --slot 2";
    // The tool is left running and writes its record in its own time, so the file is polled until
    // the full text is there; an absent or half-written file just does not match yet.
    EXPECT_TRUE(WaitFor([&] { return ReadText(record) == commandLine; })) << ReadText(record);
    // Its Enter writes the slot; back in the window, fields with no change
    // of their own show what it wrote, and a change is kept.
    PutDword(HKEY_LOCAL_MACHINE, SlotPath(2), L"BottomBlackLines", 7);
    // Sent by hand, as if the user had come back from the display check; the case need not really
    // move between windows.
    SendMessageW(run.window(), WM_ACTIVATE, WA_ACTIVE, 0);
    // The changed run keeps its typed 5 and the old 0 for the bottom band: one changed field holds
    // back the rereading of the whole slot, so values from two sources are not mixed.
    EXPECT_EQ(run.Text(ID_BOTTOM), c.changed ? "0" : "7");
    EXPECT_EQ(run.Text(ID_TOP), c.changed ? "5" : "0");
    // The next round expects slot 2 empty again; with the 7 left in place, the changed case would
    // show 7 instead of 0.
    RemoveTree(HKEY_LOCAL_MACHINE, kParent);
  }
  DeleteFileA(record.c_str());
  for (const std::string& folder : {withTool, without, notAProgram}) {
    RemoveFolder(folder.substr(0, folder.size() - 1));
  }
}

// Runs `zqk-settings.exe ARGUMENTS` to its end; returns its exit status.
DWORD RunProgram(const std::string& arguments) {
  std::string commandLine = "\"";
  commandLine += ProgramFolder();
  commandLine += "zqk-settings.exe\" ";
  commandLine += arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "cannot start zqk-settings.exe: " << GetLastError();
    return 99;
  }
  WaitForSingleObject(process.hProcess, 60000);
  // No expected status is 99, so a failed query cannot pass for a result. A program still running
  // after the 60 seconds gives STILL_ACTIVE (259), which matches none either.
  DWORD status = 99;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return status;
}

// The elevated copy reports back through memory the window's process names,
// and writes no file wherever its command line points.
TEST_F(Settings, TheElevatedCopyAnswersThroughNamedMemoryOnly) {
  // A value named with a NUL, which only the native API can store, makes
  // the elevated write refuse with a message of its own.
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(0), L"TopBlackLines", 5);
  // The length is given as 11 (nine letters, the null and the x) because a string built from the
  // pointer alone would stop at the null and name the ordinary LeftOnTop.
  PutDwordUnderNativeName(HKEY_LOCAL_MACHINE, SlotPath(0), std::wstring(L"LeftOnTop\0x", 11), 1);
  const std::string before = Dump();

  // The process number keeps two test runs from sharing one block of memory.
  const std::string memoryName =
      "Local\\zqk-settings-result-test-" + std::to_string(GetCurrentProcessId());
  // Memory without a file behind it, made by the caller before the copy runs, just as the window
  // has to make it. It lives until the last handle is closed.
  HANDLE memory = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64 * 1024,
                                     memoryName.c_str());
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(RunProgram("--write " + memoryName + " 0:w0,k,k,k:c"), 1u);
  const char* view = static_cast<const char*>(MapViewOfFile(memory, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  uint32_t length = 0;
  // The answer is a 32-bit length followed by that many characters, with no terminator. The length
  // is checked against the size of the block before it is used, so a wrong one ends the case
  // instead of reading past the view.
  std::memcpy(&length, view, sizeof length);
  ASSERT_LT(length, 64u * 1024);
  EXPECT_EQ(std::string(view + sizeof length, length),
            "cannot remove HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0 "
            "\"LeftOnTop?x\": its name holds a NUL character, which the registry functions cannot "
            "name; nothing was changed");
  UnmapViewOfFile(view);
  CloseHandle(memory);
  EXPECT_EQ(Dump(), before);

  // A result named as a file is refused before anything is read or written.
  const std::string file = TempPath("elevated-result.txt");
  DeleteFileA(file.c_str());
  // Status 2 means that the command line was refused; the failed write above gave 1. The file was
  // deleted first, so finding it now would prove that this run made it.
  EXPECT_EQ(RunProgram("--write \"" + file + "\" 0:w1,k,k,k:c"), 2u);
  EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Dump(), before);

  // The log's word comes last, its folder as UTF-16 code units in hex
  // ("C:\L"); a bad one, or one not last, writes nothing.
  const std::string logMemoryName = memoryName + "-log";
  HANDLE logMemory = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64 * 1024,
                                        logMemoryName.c_str());
  ASSERT_NE(logMemory, nullptr);
  // In turn: a folder of three hex digits where a code unit takes four, the log's word followed by
  // a slot's, and an unknown letter for the switch. All are refused as a whole, though the second
  // also holds well-formed words.
  for (const char* words : {"log:w1:s004", "log:w1:r 1:k,k,k,k:-", "log:x:k"}) {
    EXPECT_EQ(RunProgram("--write " + logMemoryName + " " + words), 2u) << words;
  }
  EXPECT_EQ(Dump(), before);
  // Four digits for each code unit: 0043 is C, 003A the colon, 005C the backslash and 004C L.
  EXPECT_EQ(RunProgram("--write " + logMemoryName + " log:w1:s0043003A005C004C"), 0u);
  CloseHandle(logMemory);
  // Searched for rather than compared whole, because slot 0 with its odd value name still follows
  // in the dump.
  EXPECT_NE(Dump().find(ParentWith(kLogOn + FolderValue("C:\\L"))), std::string::npos) << Dump();
}

// GetFocus sees only the caller's own thread, so the program's window thread is asked instead. The
// result is null while nothing there has the focus.
HWND Focus(const SettingsWindow& run) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(run.window(), nullptr), &info);
  return info.hwndFocus;
}

// The control that has the focus (the frame size's edit part counts as the
// frame size).
int FocusedId(const SettingsWindow& run) {
  HWND focus = Focus(run);
  // A combo box that can be typed into gives the focus to an edit control inside it, whose parent
  // is the combo box.
  if (focus != nullptr && GetParent(focus) == run.Control(ID_FRAME)) focus = GetParent(focus);
  return GetDlgCtrlID(focus);
}

// Apply and Revert as in a property page: enabled only while the fields
// differ from the slot as it was read.
TEST_F(Settings, ApplyAndRevertWaitForAChange) {
  // LeftOnTop stored as the string "1" reads as 49, which the box shows
  // checked: an Apply would rewrite it as a REG_DWORD 1, so any Apply shows
  // in the dump.
  PutString(HKEY_LOCAL_MACHINE, SlotPath(3), L"LeftOnTop", "1");
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(3), L"MidBlackLines", 10);
  const std::string before = Dump();
  SettingsWindow run;
  ASSERT_NE(run.window(), nullptr);
  // The keyboard cases need a window that really has the focus; it starts on the slot chooser, and
  // the wait makes sure of that before the first key.
  SetForegroundWindow(run.window());
  ASSERT_TRUE(WaitFor([&] { return FocusedId(run) == ID_SLOT; }, 5000)) << FocusedId(run);
  run.Choose(ID_SLOT, 3);
  const std::string status = run.Text(ID_STATUS);
  EXPECT_FALSE(run.Enabled(ID_APPLY));
  EXPECT_FALSE(run.Enabled(ID_REVERT));

  // Enter with nothing changed does nothing. The click posted after it
  // shows when the Enter has been handled.
  run.Press(ID_MIDDLE, VK_RETURN);
  PostMessageW(run.Control(ID_LEFT_ON_TOP), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor(
      [&] { return SendMessageW(run.Control(ID_LEFT_ON_TOP), BM_GETCHECK, 0, 0) == BST_UNCHECKED; },
      5000));
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(run.Text(ID_STATUS), status);
  EXPECT_TRUE(run.Enabled(ID_APPLY));
  EXPECT_TRUE(run.Enabled(ID_REVERT));
  run.Click(ID_LEFT_ON_TOP);  // checked again, as the slot reads
  EXPECT_FALSE(run.Enabled(ID_APPLY));
  EXPECT_FALSE(run.Enabled(ID_REVERT));

  // The values count, not how they are typed.
  const struct {
    // The slot holds 10. "0xa" and "010" are both 10 (a leading 0 does not mean octal, which would
    // make 8), so nothing is enabled. "abc" and "5000" differ but cannot be applied, so they
    // enable Revert alone.
    const char* text;
    bool apply;
    bool revert;
  } typed[] = {{"0xa", false, false}, {"11", true, true},    {"abc", false, true},
               {"5000", false, true}, {"010", false, false}, {"0", true, true}};
  for (const auto& t : typed) {
    run.Type(ID_MIDDLE, t.text);
    EXPECT_EQ(run.Enabled(ID_APPLY), t.apply) << t.text;
    EXPECT_EQ(run.Enabled(ID_REVERT), t.revert) << t.text;
  }

  // Applied from the keyboard, the buttons are disabled again and the focus
  // goes back to the slot chooser: a second Space presses nothing.
  run.Type(ID_MIDDLE, "11");
  // Bit 29 of the last argument (0x20000000) says that Alt is down, as it is for a real mnemonic.
  // Notes is used as the starting point because it lies a few Tabs before Apply.
  PostMessageW(Focus(run), WM_SYSCHAR, WPARAM('n'), 0x20000001);
  ASSERT_TRUE(WaitFor([&] { return FocusedId(run) == ID_NOTES; }, 5000));
  for (int next : {ID_LOG, ID_LOG_FOLDER, ID_APPLY}) {
    PostMessageW(Focus(run), WM_KEYDOWN, VK_TAB, 1);
    ASSERT_TRUE(WaitFor([&] { return FocusedId(run) == next; }, 5000)) << FocusedId(run);
  }
  run.Press(ID_APPLY, VK_SPACE);
  // LeftOnTop, a string before, is now the number 1 taken from the checked box, and the absent
  // bands are written as 0: Apply stores all four settings, not just the changed one.
  EXPECT_TRUE(WaitFor([&] { return Dump() == FourDwords(3, 1, 0, 11, 0); })) << Dump();
  EXPECT_TRUE(WaitFor([&] { return FocusedId(run) == ID_SLOT; }, 5000)) << FocusedId(run);
  EXPECT_FALSE(run.Enabled(ID_APPLY));
  EXPECT_FALSE(run.Enabled(ID_REVERT));

  run.Type(ID_TOP, "4");
  run.Click(ID_REVERT);
  EXPECT_EQ(run.Text(ID_TOP), "0");
  EXPECT_FALSE(run.Enabled(ID_APPLY));
  EXPECT_FALSE(run.Enabled(ID_REVERT));

  // A value read beyond its limit is what the slot holds, not a change: its
  // message stands beside the field, nothing is to apply or revert, and
  // closing asks nothing.
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(2), L"TopBlackLines", 5000);
  run.Choose(ID_SLOT, 2);
  EXPECT_EQ(run.Text(ID_TOP_MESSAGE), "TopBlackLines must be 0 to 4096 rows, not 5000");
  EXPECT_FALSE(run.Enabled(ID_APPLY));
  EXPECT_FALSE(run.Enabled(ID_REVERT));
  run.Press(ID_TOP, VK_ESCAPE);
  EXPECT_TRUE(run.Exited(10000));
}

TEST_F(Settings, TabAndEveryMnemonicReachTheControls) {
  SettingsWindow run;
  ASSERT_NE(run.window(), nullptr);
  SetForegroundWindow(run.window());
  ASSERT_TRUE(WaitFor([&] { return FocusedId(run) == ID_SLOT; }, 5000)) << FocusedId(run);
  run.Type(ID_TOP, "1");  // a change, so that Apply and Revert take the focus

  // Open folder (no log folder yet) and Show in folder (no report yet) are
  // disabled, so Tab passes them.
  const int order[] = {
      ID_SLOT,  ID_LEFT_ON_TOP,     ID_TOP,         ID_MIDDLE, ID_BOTTOM, ID_FRAME,  ID_NOTES,
      ID_LOG,   ID_LOG_FOLDER,      ID_APPLY,       ID_REVERT, ID_RESET,  ID_IMPORT, ID_EXPORT,
      ID_CHECK, ID_SHOW_ON_DISPLAY, ID_MAKE_REPORT, ID_CLOSE,  ID_SLOT};
  // Each Tab is posted to whatever has the focus by then, so the wait must succeed before the next
  // one. The list ends with the slot chooser again, which shows that the order wraps round.
  for (size_t i = 1; i < std::size(order); ++i) {
    PostMessageW(Focus(run), WM_KEYDOWN, VK_TAB, 1);
    EXPECT_TRUE(WaitFor([&] { return FocusedId(run) == order[i]; }, 5000))
        << "Tab from " << order[i - 1] << " reaches " << FocusedId(run) << ", not " << order[i];
  }

  // Each label's or button's letter is its own.
  std::string letters;
  const int labelled[] = {ID_SLOT_LABEL,   ID_LEFT_ON_TOP, ID_TOP_LABEL,   ID_MIDDLE_LABEL,
                          ID_BOTTOM_LABEL, ID_FRAME_LABEL, ID_NOTES_LABEL, ID_LOG,
                          ID_OPEN_FOLDER,  ID_APPLY,       ID_REVERT,      ID_RESET,
                          ID_IMPORT,       ID_EXPORT,      ID_CHECK,       ID_SHOW_ON_DISPLAY,
                          ID_MAKE_REPORT,  ID_SHOW_REPORT, ID_CLOSE};
  for (int id : labelled) {
    const std::string text = run.Text(id);
    const size_t amp = text.find('&');
    ASSERT_NE(amp, std::string::npos) << text;
    // Lower case, because a mnemonic works in either case and "&S" and "&s" would clash.
    const char letter = char(tolower(text[amp + 1]));
    EXPECT_EQ(letters.find(letter), std::string::npos) << text;
    letters.push_back(letter);
  }
  // Alt and a label's letter move to its field.
  const std::pair<char, int> fields[] = {{'t', ID_TOP},   {'m', ID_MIDDLE}, {'b', ID_BOTTOM},
                                         {'f', ID_FRAME}, {'n', ID_NOTES},  {'s', ID_SLOT}};
  for (const auto& [letter, id] : fields) {
    // A label cannot take the focus itself; its letter passes it to the control that follows in
    // the dialog's order. So this also checks that each label stands directly before its field.
    PostMessageW(Focus(run), WM_SYSCHAR, WPARAM(letter), 0x20000001);
    EXPECT_TRUE(WaitFor([&] { return FocusedId(run) == id; }, 5000)) << letter;
  }
  PostMessageW(Focus(run), WM_SYSCHAR, WPARAM('g'), 0x20000001);
  EXPECT_TRUE(WaitFor(
      [&] { return SendMessageW(run.Control(ID_LOG), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000));
  // A button's letter presses it.
  PostMessageW(Focus(run), WM_SYSCHAR, WPARAM('l'), 0x20000001);
  EXPECT_TRUE(WaitFor(
      [&] { return SendMessageW(run.Control(ID_LEFT_ON_TOP), BM_GETCHECK, 0, 0) == BST_CHECKED; },
      5000));
  // Revert is enabled by the 1 typed into the top band at the start. Its reread clears the boxes
  // checked just above.
  PostMessageW(Focus(run), WM_SYSCHAR, WPARAM('v'), 0x20000001);
  EXPECT_TRUE(WaitFor([&] { return run.Text(ID_STATUS).rfind("Reread", 0) == 0; }, 5000));
  EXPECT_EQ(SendMessageW(run.Control(ID_LEFT_ON_TOP), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

struct Pixel {
  uint8_t r, g, b;
};

// Copies from the screen, not from the window, so it shows what a user sees, with anything that
// covers the window. Callers bring the window to the front and let it paint first. The image
// starts at the window's top left corner, frame included.
RgbImage Screenshot(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the bitmap's first row the top one; with a positive height the picture
  // would be upside down.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // CAPTUREBLT takes layered windows into the copy as well.
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT);
  RgbImage image{uint32_t(width), uint32_t(height),
                 std::vector<uint8_t>(size_t(width) * height * 3)};
  const uint8_t* bgrx = static_cast<const uint8_t*>(bits);
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    // Bitmap pixels are four bytes in the order blue, green, red, unused; the image wants three as
    // red, green, blue. With 32 bits a pixel the rows have no padding, so one index runs through
    // both.
    image.pixels[i * 3] = bgrx[i * 4 + 2];
    image.pixels[i * 3 + 1] = bgrx[i * 4 + 1];
    image.pixels[i * 3 + 2] = bgrx[i * 4];
  }
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return image;
}

void SavePng(const RgbImage& image, const std::string& path) {
  std::vector<uint8_t> png;
  std::string message;
  ASSERT_EQ(EncodePng(image, &png, &message), PNG_RESULT_OK) << message;
  ASSERT_TRUE(WriteFileReplacing(path.c_str(), png, &message)) << message;
}

// Does not check its range: `x` and `y` must lie inside the image.
Pixel At(const RgbImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 3;
  return Pixel{p[0], p[1], p[2]};
}

// The picture as the screen shows it, row by row against the layout: rows
// that show only band rows are black, rows that show only one half's rows
// are mostly that eye's colour (blue left, orange right) and hold no black.
void CheckPicture(const RgbImage& shot, const RECT& window, const RECT& picture,
                  const FrameSettings& frame) {
  const SIZE box{picture.right - picture.left, picture.bottom - picture.top};
  const SIZE fitted = FitInto(frame.width, frame.height, box);
  // The frame is centred in its control. Subtracting the window's corner turns screen coordinates
  // into positions in the screenshot.
  const uint32_t x0 = uint32_t(picture.left - window.left + (box.cx - fitted.cx) / 2);
  const uint32_t y0 = uint32_t(picture.top - window.top + (box.cy - fitted.cy) / 2);
  const OverUnderLayout layout =
      ComputeOverUnderLayout(frame.height, frame.top, frame.middle, frame.bottom);
  // What each frame row is: 'B' band, 'U' upper half, 'L' lower half.
  std::string kind(frame.height, 'B');
  // For 720 rows with bands of 60, 90 and 30, the halves get 270 rows each: U is 60 to 329, L is
  // 420 to 689, and the rest stays B.
  for (uint32_t r = frame.top; r < layout.middleStart; ++r) kind[r] = 'U';
  for (uint32_t r = layout.lowerStart; r < layout.bottomStart; ++r) kind[r] = 'L';
  uint32_t bandRows = 0;
  uint32_t eyeRows = 0;
  for (uint32_t y = 0; y < uint32_t(fitted.cy); ++y) {
    // The frame rows that picture row `y` stands for. With 720 rows drawn in 240, row 20 covers
    // frame rows 60 to 62. The product is taken in 64 bits so that it cannot overflow.
    const uint32_t first = uint32_t(uint64_t{y} * frame.height / uint32_t(fitted.cy));
    uint32_t last = uint32_t(uint64_t{y + 1} * frame.height / uint32_t(fitted.cy));
    // A picture taller than its frame shows one frame row several times; the range would then be
    // empty, and rows[0] needs at least one entry.
    if (last <= first) last = first + 1;
    const std::string rows = kind.substr(first, last - first);
    // A picture row that mixes kinds may be a blend of both, so nothing can be demanded of it.
    if (rows.find_first_not_of(rows[0]) != std::string::npos) continue;  // a boundary
    uint32_t black = 0, blue = 0, orange = 0;
    for (uint32_t x = 0; x < uint32_t(fitted.cx); ++x) {
      const Pixel p = At(shot, x0 + x, y0 + y);
      if (p.r == 0 && p.g == 0 && p.b == 0) ++black;
      // The margin of 40 leaves out greys and near greys, such as lettering or lines in the
      // picture, which count for neither eye.
      if (p.b > p.r + 40) ++blue;
      if (p.r > p.b + 40) ++orange;
    }
    const uint32_t width = uint32_t(fitted.cx);
    if (rows[0] == 'B') {
      ++bandRows;
      EXPECT_EQ(black, width) << "picture row " << y << " (frame rows " << first << "-" << last - 1
                              << ") is a band";
      continue;
    }
    ++eyeRows;
    // The upper half is the left eye's exactly when leftOnTop is set, and the lower half the other
    // way round. With it false, 'U' gives false (right) and 'L' gives true (left).
    const bool left = (rows[0] == 'U') == frame.leftOnTop;
    EXPECT_EQ(black, 0u) << "picture row " << y;
    EXPECT_GT(left ? blue : orange, width / 2)
        << "picture row " << y << " (frame rows " << first << "-" << last - 1 << ") shows the "
        << (left ? "left" : "right") << " eye";
  }
  // Guards against a check that passes because it looked at nothing. In the frame used here the
  // bands are 180 of 720 rows, a quarter, and the eyes three quarters, so both limits leave room
  // for the skipped boundaries.
  EXPECT_GT(bandRows, uint32_t(fitted.cy) / 10);
  EXPECT_GT(eyeRows, uint32_t(fitted.cy) / 2);
}

// The 96-DPI screenshot is the one docs/zqk-settings.png shows: a slot as
// the registry holds it, so that the fields and the notes agree.
TEST_F(Settings, ThePictureShowsTheLayoutAt96And192Dpi) {
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(1), L"TopBlackLines", 60);
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(1), L"MidBlackLines", 90);
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(1), L"BottomBlackLines", 30);
  // The DPI is set before each start, so the two rounds need a program of their own.
  for (const DWORD dpi : {96u, 192u}) {
    SCOPED_TRACE(dpi);
    SetDpi(dpi);
    SettingsWindow run;
    ASSERT_NE(run.window(), nullptr);
    run.Choose(ID_SLOT, 1);
    EXPECT_EQ(run.Text(ID_NOTES), WithCrLf(ShowHeader() + ShowSlot(1)));
    EXPECT_NE(run.Text(ID_NOTES).find("TopBlackLines=60 MidBlackLines=90 BottomBlackLines=30"),
              std::string::npos);
    EXPECT_FALSE(run.Enabled(ID_APPLY));
    run.Choose(ID_FRAME, 1);
    EXPECT_EQ(run.Text(ID_PICTURE_TEXT),
              "Frame 1280 x 720\r\n\r\nTop band: 60 rows\r\nUpper half: right eye, 270 rows\r\n"
              "Middle band: 90 rows\r\nLower half: left eye, 270 rows\r\nBottom band: 30 rows");

    RECT window;
    GetWindowRect(run.window(), &window);
    const LONG width = window.right - window.left;
    const LONG height = window.bottom - window.top;
    // At 150 % it fits 1366 x 768 with a taskbar of 40 pixels.
    EXPECT_LE(width * 144 / LONG(dpi), 1366);
    EXPECT_LE(height * 144 / LONG(dpi), 768 - 40);
    if (dpi == 192) {
      EXPECT_GT(width, 1600);  // laid out for the DPI
    }

    SetForegroundWindow(run.window());
    // Time to come to the front and finish painting, since the picture is judged from the screen.
    Sleep(1500);
    const RgbImage shot = Screenshot(run.window());
    SavePng(shot,
            std::string(ZQK_SETTINGS_SHOTS) + "/zqk-settings-" + std::to_string(dpi) + "dpi.png");
    RECT picture;
    GetWindowRect(run.Control(ID_PICTURE), &picture);
    // These must match the slot stored above and the 1280x720 frame chosen; LeftOnTop is not
    // stored, so it reads as 0.
    CheckPicture(shot, window, picture, FrameSettings{1280, 720, false, 60, 90, 30});
  }
  SetDpi(96);
}

TEST_F(Settings, CheckRunsTheSelfTestAndShowsItsReport) {
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(0), L"MidBlackLines", 20);
  const std::string report = TempPath("report.txt");
  SettingsWindow run(SettingsWindow::Environment{{ZQK_SETTINGS_FILE_VARIABLE, report}});
  ASSERT_NE(run.window(), nullptr);
  run.TypeFrameSize("640x360");
  run.Click(ID_CHECK);
  HWND window = nullptr;
  // The self-test runs before its report window appears, so this wait is two minutes instead of
  // the usual 20 seconds.
  ASSERT_TRUE(WaitFor(
      [&] { return (window = FindWindowOf(run.processId(), ZQK_REPORT_WINDOW_CLASS)) != nullptr; },
      120000));
  const std::string summary = Text(GetDlgItem(window, ID_REPORT_SUMMARY));
  EXPECT_NE(summary.find(" passed, 0 failed: every check passed"), std::string::npos) << summary;
  const std::string text = Text(GetDlgItem(window, ID_REPORT_TEXT));
  EXPECT_NE(text.find("PASS"), std::string::npos) << text;
  EXPECT_EQ(Text(window), "zqk-selftest: slot 0 at 640x360");
  // Save writes to the path in the variable, the same one that import and export use, and is done
  // when the message returns.
  SendMessageW(GetDlgItem(window, ID_REPORT_SAVE), BM_CLICK, 0, 0);
  std::vector<uint8_t> saved;
  std::string message;
  ASSERT_TRUE(ReadWholeFile(report.c_str(), 1 << 20, &saved, &message)) << message;
  // The saved file has to equal the text on the screen to the byte, line ends included.
  EXPECT_EQ(std::string(saved.begin(), saved.end()), text);
  SetForegroundWindow(window);
  Sleep(1000);
  SavePng(Screenshot(window), std::string(ZQK_SETTINGS_SHOTS) + "/zqk-settings-check.png");
  DeleteFileA(report.c_str());
}

}  // namespace
