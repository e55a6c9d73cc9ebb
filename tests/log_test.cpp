// The opt-in log on the software host: the words of a line, the file's name
// and folder, the events a run of frames writes, and that neither an
// unusable log nor a working one changes a frame or an answer.
#include "log/log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hooks/hooks.h"
#include "log/frame_log.h"
#include "log/log_file.h"
#include "log/log_line.h"
#include "log/log_path.h"
#include "platform/software/software_host.h"
#include "settings/slot_settings.h"
#include "tests/support/emulated_runtimes.h"
#include "tests/support/log_lines.h"
#include "tests/support/slot_registry.h"
#include "tests/support/test_surfaces.h"
#include "zqk_version.h"

namespace {

// The log prints this number as the first part of a surface's description, so the expected
// "22/2/0/0/64x48" in the frame sequence test depends on it.
constexpr uint32_t kX8R8G8B8 = 22;
// The software host must report this same path as its default log folder. The log makes the folder
// when it is switched on from the registry with no folder named, so a test that reaches it that
// way need not add it first.
constexpr char kDefaultFolder[] = "C:\\users\\player\\AppData\\Local\\ZQK60OU_DD8";
// The log's own values, Log and LogFolder, sit directly in this key, and each slot's settings sit
// in a subkey named by its number, such as "\\0".
constexpr char kParentKey[] = "SOFTWARE\\ZQK\\VANTREL\\ORKAS";

// Builds a line holding a single value, checks the fixed start, and returns only what follows it,
// so each case can state just its own text. The start shows the time's last field padded to six
// digits, 6 becoming .000006, and then the thread number 7.
std::string Word(const char* key, const std::string& value) {
  LogLine line;
  LogLineBegin(&line, CalendarTime{2024, 1, 2, 3, 4, 5, 6}, 7, "x");
  // The value goes in with its length rather than as a C string, because one case has a zero byte
  // in the middle and would otherwise end at "a".
  LogLineBytes(&line, key, value.data(), static_cast<uint32_t>(value.size()));
  LogLineFinish(&line);
  const std::string text(line.bytes, line.length);
  const std::string start = "2024-01-02T03:04:05.000006Z 7 event=x";
  EXPECT_EQ(text.substr(0, start.size()), start);
  return text.substr(start.size());
}

TEST(LogLine, QuotesWhatCouldBeMisread) {
  struct Case {
    std::string value;
    std::string written;
  };
  // A space, quote, percent sign, control byte, byte past ASCII or empty value brings quotes; a
  // backslash or an equals sign does not. Inside quotes a percent sign, a quote and control bytes
  // become % and two hex digits, so "100%" is written as "100%25", while UTF-8 bytes stay as they
  // are. The literal with \x7F is split in two because the b after it would otherwise be read as
  // another hex digit.
  const Case cases[] = {
      {"plain", " k=plain\n"},
      {"C:\\Games\\a.exe", " k=C:\\Games\\a.exe\n"},
      {"", " k=\"\"\n"},
      {"two words", " k=\"two words\"\n"},
      {"say \"hi\"", " k=\"say %22hi%22\"\n"},
      {"100%", " k=\"100%25\"\n"},
      {"%s%n%x", " k=\"%25s%25n%25x\"\n"},
      {std::string("a\x01\n\t\x7F"
                   "b",
                   6),
       " k=\"a%01%0A%09%7Fb\"\n"},
      {std::string("a\0b", 3), " k=\"a%00b\"\n"},
      {"caf\xC3\xA9", " k=\"caf\xC3\xA9\"\n"},
      {"x=y", " k=x=y\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Word("k", c.value), c.written) << c.value;
}

// Each value overflows the line in its own way: plain bytes, bytes that each grow to three when
// escaped, and characters of three bytes that must not be split. Once a value has been cut, later
// words are dropped too, so a reader never sees a line that looks whole but lacks its middle.
TEST(LogLine, AValueTooLongIsCutAndTheLineSaysSo) {
  struct Case {
    const char* what;
    std::string value;
  };
  std::string utf8;
  for (int i = 0; i < 1500; ++i) utf8 += "\xE2\x82\xAC";  // three bytes each
  const Case cases[] = {
      {"bare", std::string(5000, 'a')}, {"escapes", std::string(3000, '%')}, {"UTF-8", utf8}};
  for (const Case& c : cases) {
    LogLine line;
    LogLineBegin(&line, CalendarTime{2024, 1, 2, 3, 4, 5, 6}, 7, "x");
    LogLineWord(&line, "k", c.value.c_str());
    LogLineWord(&line, "after", "dropped");
    LogLineFinish(&line);
    const std::string text(line.bytes, line.length);
    EXPECT_LE(text.size(), LOG_LINE_CAPACITY) << c.what;
    // The cut may waste only a few bytes. An escape or a character that no longer fits whole may
    // leave a small gap, but a line that gave up far earlier would fail here.
    EXPECT_GT(text.size(), LOG_LINE_CAPACITY - 16) << c.what;
    EXPECT_EQ(text.substr(text.size() - 7), " cut=1\n") << c.what;
    EXPECT_EQ(text.find("after"), std::string::npos) << c.what;
    LogWords words;
    std::string error;
    // The line still has to parse after the cut, so the closing quote must be there and no escape
    // may be left half written. The parser takes a line without its newline, hence the shorter
    // substring.
    EXPECT_TRUE(ParseLogLine(text.substr(0, text.size() - 1), &words, &error)) << c.what << error;
    // The parser undoes the quoting, so the kept text is compared with the original value and not
    // with its escaped form.
    const std::string kept = words.Get("k");
    EXPECT_EQ(c.value.compare(0, kept.size(), kept), 0) << c.what << ": a prefix of the value";
    if (c.what == std::string("UTF-8")) {
      EXPECT_EQ(kept.size() % 3, 0u) << "whole characters";
    }
  }
}

TEST(LogPath, TheExecutablesNameMadeSafeForAFileName) {
  struct Case {
    std::string exe;
    std::string stem;
  };
  // Only a final .exe is removed, so "Game.Launcher.exe" keeps its inner dot. Each byte that does
  // not suit a file name becomes one underscore, which gives two for the two bytes of an accented
  // letter. Windows device names are matched without regard to case and up to the first dot, so
  // "Com1.tar" gets an underscore in front while COM0 and CONSOLE do not. An empty stem becomes
  // "_", and the result stops at 64 characters.
  const Case cases[] = {
      {"game.exe", "game"},
      {"GAME.EXE", "GAME"},
      {"Game.Launcher.exe", "Game.Launcher"},
      {"my game (x86)!.exe", "my_game__x86__"},
      {"%s%n \"x\".exe", "_s_n__x_"},
      {"a/b\\c:d.exe", "a_b_c_d"},
      {"caf\xC3\xA9.exe", "caf__"},
      {"NUL.exe", "_NUL"},
      {"con", "_con"},
      {"Com1.tar.exe", "_Com1.tar"},
      {"lpt9", "_lpt9"},
      {"COM0.exe", "COM0"},
      {"CONSOLE.exe", "CONSOLE"},
      {".hidden.exe", "_.hidden"},
      {".exe", "_"},
      {"", "_"},
      {std::string(100, 'x') + ".exe", std::string(64, 'x')},
      {std::string(63, 'y') + "%.exe", std::string(63, 'y') + "_"},
  };
  for (const Case& c : cases) {
    char stem[LOG_EXE_STEM_CAPACITY];
    LogExecutableStem(c.exe.c_str(), stem);
    EXPECT_EQ(std::string(stem), c.stem) << c.exe;
  }
}

TEST(LogPath, FolderTextChecks) {
  struct Case {
    std::string folder;
    LogFolderProblem problem;
  };
  // A usable folder starts at a drive's root or at a server and its share. "C:logs" and "\\logs"
  // depend on the current directory or drive and count as relative, as does a server without a
  // share. Device names are looked for in each part of the path, even with an extension or a
  // trailing space, but only as whole names, so "C:\\console" passes.
  const Case cases[] = {
      {"C:\\logs", LOG_FOLDER_USABLE},
      {"c:/logs/", LOG_FOLDER_USABLE},
      {"\\\\server\\share", LOG_FOLDER_USABLE},
      {"\\\\server\\share\\logs", LOG_FOLDER_USABLE},
      {"logs", LOG_FOLDER_RELATIVE},
      {"C:logs", LOG_FOLDER_RELATIVE},
      {"\\logs", LOG_FOLDER_RELATIVE},
      {"\\\\server", LOG_FOLDER_RELATIVE},
      {"/home/player/logs", LOG_FOLDER_RELATIVE},
      {"", LOG_FOLDER_RELATIVE},
      {"\\\\?\\C:\\logs", LOG_FOLDER_DEVICE_PATH},
      {"\\\\.\\C:", LOG_FOLDER_DEVICE_PATH},
      {"//?/C:/logs", LOG_FOLDER_DEVICE_PATH},
      {"C:\\NUL", LOG_FOLDER_RESERVED_NAME},
      {"C:\\logs\\com1.txt\\x", LOG_FOLDER_RESERVED_NAME},
      {"C:\\Aux ", LOG_FOLDER_RESERVED_NAME},
      {"\\\\prn\\share", LOG_FOLDER_RESERVED_NAME},
      {"C:\\console", LOG_FOLDER_USABLE},
      {"C:\\" + std::string(232, 'a'), LOG_FOLDER_USABLE},
      {"C:\\" + std::string(234, 'a'), LOG_FOLDER_TOO_LONG},
      {"C:\\" + std::string(117, '\xE2'), LOG_FOLDER_USABLE},  // lone lead bytes: one each
  };
  for (const Case& c : cases) {
    // The problems are compared through their names so that a failure prints words rather than two
    // numbers.
    EXPECT_STREQ(LogFolderProblemToString(CheckLogFolderText(c.folder.c_str())),
                 LogFolderProblemToString(c.problem))
        << c.folder;
  }
  // The file's own name decides the rest: 259 characters in all.
  char path[LOG_PATH_CAPACITY];
  const CalendarTime started{2024, 5, 6, 7, 0, 0, 0};
  // The folder has 3 + 232 = 235 characters, and "\\g-20240506-070000-4.log" adds 24, which makes
  // exactly 259. A process number of 42 adds one more digit and must be refused, although the
  // folder's text passes on its own.
  const std::string folder = "C:\\" + std::string(232, 'a');
  EXPECT_TRUE(FormatLogFilePath(folder.c_str(), "g", started, 4, 1, path));
  EXPECT_EQ(std::string(path), folder + "\\g-20240506-070000-4.log");
  EXPECT_EQ(std::string(path).size(), LOG_PATH_MAX_CHARACTERS);
  EXPECT_FALSE(FormatLogFilePath(folder.c_str(), "g", started, 42, 1, path));
  EXPECT_FALSE(FormatLogFilePath(folder.c_str(), "game", started, 42, 1, path));
  // A copy number of 1 adds nothing to the name, while 3 adds "-3". A folder that already ends in
  // a backslash, as a drive's root does, does not get a second one.
  EXPECT_TRUE(FormatLogFilePath("C:\\", "g", started, 42, 3, path));
  EXPECT_EQ(std::string(path), "C:\\g-20240506-070000-42-3.log");
}

// Every hook the host calls, on three slots, two devices and three
// surfaces, with frames that compose, fail and are refused; what they did.
struct RunRecord {
  // Holds 15 answers in call order: three from PostInitialize, one for each of the eleven frames,
  // and one from PreDeinitialize. A test that picks one out by index relies on this layout.
  std::vector<int32_t> answers;
  // Two images follow each frame, first of surface a and then of stuck, so image i belongs to
  // frame i / 2.
  std::vector<SurfaceImage> images;
  std::vector<uint64_t> counters;
  // Kept apart from the counters because it is expected to differ between a run with the log on
  // and one with it off; ExpectSameRun does not compare it.
  uint64_t seamCallsInDisplay = 0;
};

// Plays one fixed script and records everything that can be seen from outside, so two runs can be
// compared field by field. The caller decides beforehand whether the log is on; nothing here
// touches the log's switch.
RunRecord RunFrames() {
  StoreSlotSettings(0, 1, 4, 6, 2);
  StoreSlotSettings(1, 0, 0, 0, 0);
  RunRecord record;
  // Slot 7 is initialised without any settings stored for it here, and slot 9, used by two of the
  // frames below, is never initialised at all.
  for (uint32_t slot : {0u, 1u, 7u}) {
    record.answers.push_back(ZQK_DD8PostInitialize(0, slot, 0, 0, 0));
  }
  PlatformSurface* a = SoftSurfaceCreate(kX8R8G8B8, 64, 48);
  PlatformSurface* b = SoftSurfaceCreate(kX8R8G8B8, 64, 48);
  PlatformSurface* shorter = SoftSurfaceCreate(kX8R8G8B8, 64, 40);
  PlatformSurface* stuck = SoftSurfaceCreate(kX8R8G8B8, 64, 48);
  // This surface refuses its lock, and the refusing device below denies temporary surfaces and
  // render targets. Together they leave the composer no way to finish, which makes the last two
  // frames fail; either refusal alone could still leave it a way through.
  stuck->lockRefusal = PLATFORM_D3DERR_INVALIDCALL;
  PlatformDevice device = EmulatedDevice(EmulatedRuntime::kStrict);
  PlatformDevice refusing = EmulatedDevice(EmulatedRuntime::kStrict);
  refusing.refuseTemporarySurfaces = true;
  refusing.refuseTemporaryRenderTargets = true;
  const Rect whole{0, 0, 64, 48};
  const Rect half{0, 0, 32, 48};
  // The order matters to callers: the first frame on the refusing device is at index 9, which puts
  // its answer at 3 + 9 in the record. Add new frames after it or change that index too.
  const std::function<int32_t()> frames[] = {
      [&] { return ZQK_DD8PreDisplay(0, 0, &device, a, b); },
      [&] { return ZQK_DD8PreDisplay(0, 0, &device, a, b); },
      [&] { return ZQK_DD8PreDisplayRect(0, 1, &device, a, &half, b, &half); },
      [&] { return ZQK_DD8PreDisplayRect(0, 1, &device, a, &whole, a, &whole); },
      [&] { return ZQK_DD8PreDisplay(0, 0, &device, a, shorter); },
      [&] { return ZQK_DD8PreDisplay(0, 9, &device, a, b); },
      [&] { return ZQK_DD8PreDisplayRect(0, 9, &device, a, &whole, b, &whole); },
      [&] { return ZQK_DD8PreDisplay(0, 0, &device, nullptr, b); },
      [&] { return ZQK_DD8PreDisplayRect(0, 0, &device, a, nullptr, b, &whole); },
      [&] { return ZQK_DD8PreDisplay(0, 0, &refusing, stuck, b); },
      [&] { return ZQK_DD8PreDisplay(0, 0, &refusing, stuck, b); },
  };
  // Each surface gets a new pattern before each frame, with seeds 1, 2 and 3 for the first frame
  // and 4, 5 and 6 for the second. A frame that wrongly did nothing can then not pass on the
  // pixels of the one before, and each run starts from the same bytes.
  uint32_t seed = 1;
  for (const auto& frame : frames) {
    FillPattern(a, seed++);
    FillPattern(b, seed++);
    FillPattern(stuck, seed++);
    // Only the difference across the display hook is added up, because PostInitialize and
    // PreDeinitialize may call the host for the log's sake and are not held to zero calls.
    const uint64_t calls = SoftLogSeamCalls();
    record.answers.push_back(frame());
    record.seamCallsInDisplay += SoftLogSeamCalls() - calls;
    record.images.push_back(Snapshot(a));
    record.images.push_back(Snapshot(stuck));
  }
  record.answers.push_back(ZQK_DD8PreDeinitialize());
  for (const PlatformDevice* d : {&device, &refusing}) {
    // Eight counts for each device and three for each surface go into one flat list. They show
    // whether the log made the composer copy, lock or create anything differently, even where the
    // pixels came out the same.
    record.counters.insert(
        record.counters.end(),
        {d->copyCalls, d->refusedCopies, d->sameSurfaceCopies, d->defaultPoolReadbacks,
         d->temporarySurfacesCreated, d->temporaryRenderTargetsCreated, d->temporarySurfacesAlive,
         d->clearCalls});
  }
  for (const PlatformSurface* s : {a, b, stuck}) {
    record.counters.insert(record.counters.end(),
                           {s->lockCalls, s->readOnlyLockCalls, s->unlockCalls});
  }
  for (PlatformSurface* s : {a, b, shorter, stuck}) SoftSurfaceDestroy(s);
  return record;
}

void ExpectSameRun(const RunRecord& run, const RunRecord& off, const std::string& what) {
  EXPECT_EQ(run.answers, off.answers) << what;
  EXPECT_EQ(run.counters, off.counters) << what;
  // The sizes have to match before the loop indexes both lists. A fatal failure here leaves only
  // this function, so the calling test carries on.
  ASSERT_EQ(run.images.size(), off.images.size()) << what;
  for (size_t i = 0; i < run.images.size(); ++i) {
    EXPECT_TRUE(run.images[i].bytes == off.images[i].bytes) << what << ", image " << i;
  }
}

// The registry, the slot settings, the host and the log are shared by the whole process, so they
// are put back both before and after each test. Without the second reset a log left on here could
// reach tests in other suites.
class Log : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Leaves the log off, since the cleared registry has no Log value. Tests that loop over cases
  // call this themselves before each one, because a log that failed in one case stays off until
  // LogResetForTests.
  static void Reset() {
    SoftRegistryClear();
    ResetSlotSettings();
    SoftLogHostReset();
    LogResetForTests();
    SoftClockSet(5000000, 0);
  }
  // Gives the record that other runs are measured against. The second reset removes what the run
  // left behind, so the caller starts from the same state as a new test.
  static RunRecord RunWithLogOff() {
    Reset();
    RunRecord off = RunFrames();
    Reset();
    return off;
  }
};

TEST_F(Log, OffItWritesNothingAndTheDisplayHooksMakeNoCallOfIts) {
  const RunRecord off = RunFrames();
  EXPECT_EQ(SoftFileCount(), 0u);
  EXPECT_FALSE(SoftFileSystemHasFolder(kDefaultFolder)) << "the default folder is not made";
  // With the log off the display hooks may not even read the clock through the log's host
  // interface; the cost of a switched off log per frame is held to no call at all.
  EXPECT_EQ(off.seamCallsInDisplay, 0u);
  EXPECT_EQ(off.answers[3 + 9], RESULT_BAD_CALL) << "the refusing device's frame fails";

  Reset();
  SoftEnvironmentSet("ZQK60OU_DD8_LOG", kDefaultFolder);
  // A folder named by the variable has to exist already and is not made by the log, unlike the
  // same folder when it is reached as the default.
  SoftFileSystemAddFolder(kDefaultFolder, false);
  const RunRecord on = RunFrames();
  ASSERT_EQ(SoftFileCount(), 1u);
  EXPECT_GT(on.seamCallsInDisplay, 0u);
  ExpectSameRun(on, off, "log on");
}

// Each case breaks one step between choosing the folder and writing to the file. All have to end
// alike: the same frames as with no log, the log off, and a problem that names the step.
TEST_F(Log, AFolderOrFileThatCannotBeUsedTurnsItOffAndChangesNothing) {
  const RunRecord off = RunWithLogOff();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    LogFolderProblem problem;
    bool fileMade;
  };
  // The folder is captured by value because the returned function runs long after the parameter is
  // gone.
  const auto env = [](const std::string& folder) {
    return [folder] { SoftEnvironmentSet("ZQK60OU_DD8_LOG", folder.c_str()); };
  };
  // The folder's 235 characters pass the text check, and it is added to the file system below. It
  // is the file's name, "\\game-20240506-070000-4242.log" with 30 characters, that takes the path
  // to 265 and past the limit of 259.
  const std::string longFolder = "C:\\" + std::string(232, 'a');
  const Case cases[] = {
      {"missing", env("C:\\nowhere"), LOG_FOLDER_MISSING, false},
      {"a file",
       [] {
         SoftFileSystemAddFile("C:\\notes.txt");
         SoftEnvironmentSet("ZQK60OU_DD8_LOG", "C:\\notes.txt");
       },
       LOG_FOLDER_NOT_A_FOLDER, false},
      {"relative", env("logs"), LOG_FOLDER_RELATIVE, false},
      {"a Unix path", env("/tmp"), LOG_FOLDER_RELATIVE, false},
      {"\\\\?\\", env("\\\\?\\C:\\users"), LOG_FOLDER_DEVICE_PATH, false},
      {"NUL", env("C:\\NUL"), LOG_FOLDER_RESERVED_NAME, false},
      {"COM1", env("C:\\users\\COM1"), LOG_FOLDER_RESERVED_NAME, false},
      {"too long",
       [&] {
         SoftFileSystemAddFolder(longFolder.c_str(), false);
         SoftEnvironmentSet("ZQK60OU_DD8_LOG", longFolder.c_str());
       },
       LOG_FOLDER_TOO_LONG, false},
      {"unreachable",
       [] {
         SoftFileSystemSetUnreachable("\\\\server\\share");
         SoftEnvironmentSet("ZQK60OU_DD8_LOG", "\\\\server\\share\\logs");
       },
       LOG_FOLDER_UNREACHABLE, false},
      {"read-only",
       [] {
         SoftFileSystemAddFolder("C:\\locked", true);
         SoftEnvironmentSet("ZQK60OU_DD8_LOG", "C:\\locked");
       },
       LOG_FOLDER_CREATE_FAILED, false},
      {"every name taken",
       [] {
         SoftFileSystemAddFile("C:\\users\\game-20240506-070000-4242.log");
         // The first name has no copy number and the others run from 2 to 9, so nine taken names
         // are enough to make the log give up.
         for (int copy = 2; copy <= 9; ++copy) {
           SoftFileSystemAddFile(
               ("C:\\users\\game-20240506-070000-4242-" + std::to_string(copy) + ".log").c_str());
         }
         SoftEnvironmentSet("ZQK60OU_DD8_LOG", "C:\\users");
       },
       LOG_FOLDER_NAMES_TAKEN, false},
      {"no default folder",
       [] {
         SoftRegistrySetDword(kParentKey, "Log", 1);
         SoftDefaultLogFolderSet(nullptr);
       },
       LOG_FOLDER_NO_DEFAULT, false},
      {"a folder value that is no string",
       [] {
         SoftRegistrySetDword(kParentKey, "Log", 1);
         // A number where a string belongs is reported as a problem and does not fall back to the
         // default folder, while an empty string does, as the switch test shows.
         SoftRegistrySetDword(kParentKey, "LogFolder", 3);
       },
       LOG_FOLDER_UNREADABLE, false},
      {"disk full in the header",
       [] {
         SoftRegistrySetDword(kParentKey, "Log", 1);
         SoftFileSystemFailWritesAfter(40);
       },
       LOG_FOLDER_WRITE_FAILED, true},
      {"disk full in a later line",
       [] {
         SoftRegistrySetDword(kParentKey, "Log", 1);
         // By 700 bytes the header has been written, so the failure comes while frames are running
         // and the log has to turn itself off between hooks without changing an answer.
         SoftFileSystemFailWritesAfter(700);
       },
       LOG_FOLDER_WRITE_FAILED, true},
  };
  for (const Case& c : cases) {
    Reset();
    c.arrange();
    const RunRecord run = RunFrames();
    ExpectSameRun(run, off, c.what);
    EXPECT_FALSE(LogIsOn()) << c.what;
    EXPECT_STREQ(LogFolderProblemToString(LogLastProblem()), LogFolderProblemToString(c.problem))
        << c.what;
    // Files put there by SoftFileSystemAddFile are not part of this count, so the cases that add
    // notes.txt or the nine taken names still expect 0. The two write failures expect 1, because
    // the file was made before the disk filled up.
    EXPECT_EQ(SoftFileCount(), c.fileMade ? 1u : 0u) << c.what;
    if (c.fileMade) {
      EXPECT_FALSE(SoftFileIsOpen(0)) << c.what;
    }
    // Off for the rest of the process, even with a folder that would do.
    SoftFileSystemFailWritesAfter(UINT64_MAX);
    SoftEnvironmentSet("ZQK60OU_DD8_LOG", "C:\\users");
    // PostInitialize is where the switch is read again, so this is the call that would open a file
    // if the earlier failure were forgotten.
    ZQK_DD8PostInitialize(0, 0, 0, 0, 0);
    EXPECT_EQ(SoftFileCount(), c.fileMade ? 1u : 0u) << c.what;
  }
}

TEST_F(Log, TheSwitchAndWhereTheFileGoes) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* folder;  // null: no file
  };
  const Case cases[] = {
      {"registry on, default folder", [] { SoftRegistrySetDword(kParentKey, "Log", 1); },
       kDefaultFolder},
      {"registry on, any value but 0", [] { SoftRegistrySetDword(kParentKey, "log", 0x100); },
       kDefaultFolder},
      {"registry on, named folder",
       [] {
         SoftRegistrySetDword(kParentKey, "Log", 1);
         SoftRegistrySetValue(kParentKey, "LogFolder", PLATFORM_REG_SZ, "C:\\users", 9);
       },
       "C:\\users"},
      {"registry on, empty folder value",
       [] {
         SoftRegistrySetDword(kParentKey, "Log", 1);
         SoftRegistrySetValue(kParentKey, "LogFolder", PLATFORM_REG_SZ, "", 1);
       },
       kDefaultFolder},
      {"registry off",
       [] {
         SoftRegistrySetDword(kParentKey, "Log", 0);
         SoftRegistrySetValue(kParentKey, "LogFolder", PLATFORM_REG_SZ, "C:\\users", 9);
       },
       nullptr},
      {"the environment wins",
       [] {
         SoftRegistrySetDword(kParentKey, "Log", 0);
         SoftEnvironmentSet("ZQK60OU_DD8_LOG", "C:\\users\\player");
       },
       "C:\\users\\player"},
      {"an empty variable is not set", [] { SoftEnvironmentSet("ZQK60OU_DD8_LOG", ""); }, nullptr},
      {"under Wine, a Unix folder is the DOS path Wine maps it to",
       [] {
         SoftWineUnixDriveSet('C');
         SoftEnvironmentSet("ZQK60OU_DD8_LOG", "/users/player");
       },
       "C:\\users\\player"},
  };
  for (const Case& c : cases) {
    Reset();
    c.arrange();
    ZQK_DD8PostInitialize(0, 0, 0, 0, 0);
    if (c.folder == nullptr) {
      EXPECT_EQ(SoftFileCount(), 0u) << c.what;
      EXPECT_FALSE(LogIsOn()) << c.what;
      continue;
    }
    ASSERT_EQ(SoftFileCount(), 1u) << c.what;
    EXPECT_EQ(std::string(SoftFilePath(0)),
              std::string(c.folder) + "\\game-20240506-070000-4242.log")
        << c.what;
    EXPECT_TRUE(LogIsOn()) << c.what;
  }
}

// Being turned off by the switch can be undone, unlike being turned off by a failure. A change in
// the registry takes effect at the next PostInitialize, not when the value is written.
TEST_F(Log, TurnedOffAndOnAgainItStartsANewFile) {
  SoftRegistrySetDword(kParentKey, "Log", 1);
  ZQK_DD8PostInitialize(0, 0, 0, 0, 0);
  ZQK_DD8PostInitialize(0, 1, 0, 0, 0);
  SoftRegistrySetDword(kParentKey, "Log", 0);
  ZQK_DD8PostInitialize(0, 0, 0, 0, 0);
  EXPECT_FALSE(LogIsOn());
  SoftRegistrySetDword(kParentKey, "Log", 1);
  ZQK_DD8PostInitialize(0, 2, 0, 0, 0);
  ASSERT_EQ(SoftFileCount(), 2u);
  EXPECT_FALSE(SoftFileIsOpen(0));
  EXPECT_TRUE(SoftFileIsOpen(1));
  // The process and its start time are unchanged, so the plain name is already taken by the first
  // file and the new one gets copy number 2.
  EXPECT_EQ(std::string(SoftFilePath(1)),
            std::string(kDefaultFolder) + "\\game-20240506-070000-4242-2.log");
  const std::vector<LogWords> first = SoftFileEvents(0);
  const std::vector<LogWords> second = SoftFileEvents(1);
  // The header and the lines for slots 0 and 1 make three. The call that found the log switched
  // off added no line for itself, and the second file starts with its own header followed by slot
  // 2.
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(first[0].event, "header");
  EXPECT_EQ(first[2].Get("slot"), "1");
  EXPECT_EQ(second[0].event, "header");
  EXPECT_EQ(second[1].Get("slot"), "2");
}

// The words of `line` but the frame's runtime calls and device locks, which
// are the composer's to count; those two are checked to be counts, the
// locks among the calls.
std::map<std::string, std::string> WithoutCallCounts(const LogWords& line) {
  std::map<std::string, std::string> values = line.values;
  const std::string calls = line.Get("calls");
  const std::string locks = line.Get("device_locks");
  // The check for an empty string is needed because searching one for a character that is no digit
  // also finds nothing, so it would pass as a number.
  EXPECT_TRUE(!calls.empty() && calls.find_first_not_of("0123456789") == std::string::npos)
      << line.event << " calls=" << calls;
  EXPECT_TRUE(!locks.empty() && locks.find_first_not_of("0123456789") == std::string::npos)
      << line.event << " device_locks=" << locks;
  // Text that is empty or starts with '<' has already failed a check above. It is skipped here
  // because std::stoull throws when it finds no digits, which would end the test before its other
  // checks.
  if (!calls.empty() && !locks.empty() && calls[0] != '<' && locks[0] != '<') {
    EXPECT_LE(std::stoull(locks), std::stoull(calls)) << line.event;
  }
  values.erase("calls");
  values.erase("device_locks");
  return values;
}

// One frame through PreDisplay taking `microseconds` by the log host's clock.
int32_t TimedFrame(uint64_t* now, uint64_t microseconds, uint32_t slot, PlatformDevice* device,
                   PlatformSurface* first, PlatformSurface* second) {
  // The second argument is how long the frame will seem to take, and comes out as the "us" word of
  // its line. Moving the start on by 1000 keeps frames a millisecond apart, far too close for a
  // periodic summary to fall due by accident.
  SoftClockSet(*now, microseconds);
  *now += 1000;
  return ZQK_DD8PreDisplay(0, slot, device, first, second);
}

TEST_F(Log, AFrameSequenceWritesEachEventOnceWithItsCounts) {
  const std::string slot0 = std::string(kParentKey) + "\\0";
  const std::string slot1 = std::string(kParentKey) + "\\1";
  // The stored bytes are the character '1' and a zero. Read as a number they give 0x31, which is
  // 49, and that is the value expected on the slot and shape lines below.
  SoftRegistrySetValue(slot0.c_str(), "LeftOnTop", PLATFORM_REG_SZ, "1", 2);
  SoftRegistrySetDword(slot0.c_str(), "topblacklines", 10);
  SoftRegistrySetDword(slot0.c_str(), "MidBlackLines", 20);
  SoftRegistrySetDword(slot0.c_str(), "BottomBlackLines", 10);
  SoftRegistrySetDword(slot1.c_str(), "LeftOnTop", 7);
  SoftRegistrySetDword(kParentKey, "Log", 1);
  for (uint32_t slot : {0u, 1u, 2u}) ASSERT_EQ(ZQK_DD8PostInitialize(0, slot, 0, 0, 0), 0);

  // In system memory: the ways the lines name are those the composer takes
  // there whichever it prefers for surfaces in the device's memory.
  PlatformSurface* left = SoftSurfaceCreate(kX8R8G8B8, 64, 48);
  PlatformSurface* right = SoftSurfaceCreate(kX8R8G8B8, 64, 48);
  left->pool = right->pool = PLATFORM_POOL_SYSTEMMEM;
  PlatformDevice device = EmulatedDevice(EmulatedRuntime::kStrict);
  // A device that cannot be described still has to get its own number and line, so its frame forms
  // a second shape, which also differs by using slot 1.
  PlatformDevice unknown{};
  unknown.describeStatus = PLATFORM_D3DERR_INVALIDCALL;
  uint64_t now = 6000000;
  // Times of 1 to 100 microseconds, each used once, make the median and the 99th percentile of the
  // summaries easy to work out by hand.
  for (uint64_t time = 1; time <= 100; ++time) {
    ASSERT_EQ(TimedFrame(&now, time, 0, &device, left, right), RESULT_OK);
  }
  // The same shape, failing: one failure line for two such frames.
  left->lockRefusal = PLATFORM_D3DERR_INVALIDCALL;
  // With the lock refused as well, the composer falls back to system memory and fails at creating
  // the image surface there. That is the call the failure line must name.
  device.refuseTemporarySurfaces = true;
  device.refuseTemporaryRenderTargets = true;
  EXPECT_EQ(TimedFrame(&now, 5, 0, &device, left, right), RESULT_BAD_CALL);
  EXPECT_EQ(TimedFrame(&now, 5, 0, &device, left, right), RESULT_BAD_CALL);
  left->lockRefusal = 0;
  device.refuseTemporarySurfaces = false;
  device.refuseTemporaryRenderTargets = false;
  EXPECT_EQ(TimedFrame(&now, 7, 1, &unknown, left, right), RESULT_OK);
  // The 103 frames so far have moved the clock only to 6103000, so this jump is what makes the
  // periodic summary due.
  now = 16000000;  // ten seconds after the log began
  EXPECT_EQ(TimedFrame(&now, 3, 0, &device, left, right), RESULT_OK);
  EXPECT_EQ(TimedFrame(&now, 3, 0, &device, left, right), RESULT_OK);
  EXPECT_EQ(ZQK_DD8PreDeinitialize(), RESULT_OK);
  SoftSurfaceDestroy(left);
  SoftSurfaceDestroy(right);
  // The 104 frames on this device ask for its description once; the log remembers the device after
  // the first.
  EXPECT_EQ(device.describeCalls, 1u);

  ASSERT_EQ(SoftFileCount(), 1u);
  const std::vector<LogWords> events = SoftFileEvents(0);
  std::vector<std::string> kinds;
  for (const LogWords& e : events) kinds.push_back(e.event);
  // Back under the lock after the failing frames: a way line.
  const std::vector<std::string> expected = {"header",  "slot",    "slot",    "slot",   "device",
                                             "shape",   "failure", "device",  "shape",  "way",
                                             "summary", "summary", "summary", "summary"};
  // The exact order matters, since the checks below pick events by index: 5 is the first shape, 6
  // the failure, 9 the way line and 10 to 13 the summaries.
  ASSERT_EQ(kinds, expected);
  for (const LogWords& e : events) {
    // The time of day stays fixed although SoftClockSet moved on, so the clock that times frames
    // is separate from the one that stamps lines.
    EXPECT_EQ(e.time, "2024-05-06T07:08:09.123456Z");
    EXPECT_NE(e.thread, 0u);
  }

  const LogWords& header = events[0];
  const std::map<std::string, std::string> headerWords = {
      {"format", "1"},
      {"plugin", ZQK_VERSION},
      {"exe", "game.exe"},
      {"pid", "4242"},
      {"started", "2024-05-06T07:00:00.000000Z"},
      {"windows", "10.0.19045"},
      {"wine", "none"},
      {"d3d8", "C:\\windows\\system32\\d3d8.dll"},
      {"d3d8_version", "10.0.19041.1"},
      {"d3d9", "none"},
      {"d3d9_version", "none"}};
  // Whole maps are compared, here and for the device and shape lines, so a word that is added,
  // dropped or renamed fails the test and not only one with a wrong value.
  EXPECT_EQ(header.values, headerWords);

  EXPECT_EQ(events[1].Get("slot"), "0");
  EXPECT_EQ(events[1].Get("answer"), "0x00000000");
  EXPECT_EQ(events[1].Get("LeftOnTop"), "49");
  EXPECT_EQ(events[1].Get("TopBlackLines"), "10");
  EXPECT_EQ(events[1].notes,
            (std::vector<std::string>{
                "LeftOnTop is REG_SZ \"1\" (2 bytes), not a 4-byte REG_DWORD: reads as 49",
                "LeftOnTop is 49: any value but 0 puts the left eye on top",
                "TopBlackLines is read from \"topblacklines\" (the name matches only without "
                "regard to case)"}));
  EXPECT_EQ(events[2].notes,
            (std::vector<std::string>{"LeftOnTop is 7: any value but 0 puts the left eye on top"}));
  EXPECT_EQ(events[3].notes, (std::vector<std::string>{
                                 "no key HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\2: "
                                 "every setting reads as 0"}));

  // The flags and the words after them have to agree: 0x44 is 0x40 for hardware vertex processing
  // plus 0x04 for multithreaded use, with the bit for a pure device clear.
  const std::map<std::string, std::string> deviceWords = {
      {"device", "0"},           {"adapter", "0"},        {"description", "Soft Adapter 3000"},
      {"driver", "softdrv.dll"}, {"vendor", "0x10DE"},    {"device_id", "0x1C82"},
      {"subsys", "0x11223344"},  {"revision", "161"},     {"driver_version", "31.0.15.3799"},
      {"type", "hal"},           {"flags", "0x00000044"}, {"threads", "multi"},
      {"vertex", "hardware"},    {"pure", "no"}};
  EXPECT_EQ(events[4].values, deviceWords);

  const std::map<std::string, std::string> shapeWords = {{"shape", "0"},
                                                         {"device", "0"},
                                                         {"slot", "0"},
                                                         {"first", "22/2/0/0/64x48"},
                                                         {"first_rect", "0,0,64,48"},
                                                         {"second", "22/2/0/0/64x48"},
                                                         {"second_rect", "0,0,64,48"},
                                                         {"same_surface", "no"},
                                                         {"LeftOnTop", "49"},
                                                         {"TopBlackLines", "10"},
                                                         {"MidBlackLines", "20"},
                                                         {"BottomBlackLines", "10"},
                                                         {"way", "under-lock"},
                                                         {"answer", "0x00000000"},
                                                         {"us", "1"}};
  EXPECT_EQ(WithoutCallCounts(events[5]), shapeWords);

  // Frame 101 is the first of the two failing frames, after the hundred good ones. The second
  // fails in the same way and adds to the summary's count, but not another line.
  const std::map<std::string, std::string> failureWords = {{"shape", "0"},
                                                           {"frame", "101"},
                                                           {"way", "through-system-memory"},
                                                           {"answer", "0x00060001"},
                                                           {"failed", "CreateImageSurface"},
                                                           {"status", "0x8876086C"}};
  EXPECT_EQ(WithoutCallCounts(events[6]), failureWords);

  EXPECT_EQ(events[7].Get("device"), "1");
  EXPECT_EQ(events[7].Get("description"), "");
  EXPECT_EQ(events[7].Get("status"), "0x8876086C");
  EXPECT_EQ(events[8].Get("shape"), "1");
  EXPECT_EQ(events[8].Get("device"), "1");
  EXPECT_EQ(events[8].Get("LeftOnTop"), "7");
  EXPECT_EQ(events[8].Get("us"), "7");
  EXPECT_EQ(events[9].Get("shape"), "0");
  // Frames are numbered within their shape: 100 good and 2 failed ones come first, and the frame
  // of shape 1 in between is not counted, so this is 103 and not 104.
  EXPECT_EQ(events[9].Get("frame"), "103");
  EXPECT_EQ(events[9].Get("way"), "under-lock");
  WithoutCallCounts(events[9]);

  // Periodic on the first frame ten seconds on, counting that frame; then
  // again at deinitialisation, counting the one after it.
  const struct {
    const char* shape;
    const char* frames;
    const char* answers;
    const char* median;
    const char* p99;
    const char* max;
    const char* reason;
  } summaries[] = {
      {"0", "103", "0x00000000:101,0x00060001:2", "49", "99", "100", "periodic"},
      {"1", "1", "0x00000000:1", "7", "7", "7", "periodic"},
      {"0", "104", "0x00000000:102,0x00060001:2", "48", "99", "100", "deinitialize"},
      {"1", "1", "0x00000000:1", "7", "7", "7", "deinitialize"},
  };
  for (size_t i = 0; i < std::size(summaries); ++i) {
    const LogWords& e = events[10 + i];
    EXPECT_EQ(e.Get("shape"), summaries[i].shape) << i;
    EXPECT_EQ(e.Get("frames"), summaries[i].frames) << i;
    EXPECT_EQ(e.Get("answers"), summaries[i].answers) << i;
    EXPECT_EQ(e.Get("median_us"), summaries[i].median) << i;
    EXPECT_EQ(e.Get("p99_us"), summaries[i].p99) << i;
    EXPECT_EQ(e.Get("max_us"), summaries[i].max) << i;
    EXPECT_EQ(e.Get("reason"), summaries[i].reason) << i;
    WithoutCallCounts(e);
  }
  // Shape 1 had one frame: its totals are that frame's. Shape 0's grow by
  // the frame between its two summaries.
  EXPECT_EQ(events[11].Get("calls"), events[8].Get("calls"));
  EXPECT_EQ(events[11].Get("device_locks"), events[8].Get("device_locks"));
  EXPECT_EQ(events[13].Get("calls"), events[8].Get("calls"));
  EXPECT_GE(std::stoull(events[12].Get("calls")), std::stoull(events[10].Get("calls")));
}

// The frame's runtime calls and device locks come from the composer's report
// alone: frames told to the log with reports made here give exactly those on
// the lines of single frames and their totals on the summaries.
TEST_F(Log, EachFramesCallsAndDeviceLocksAreItsReportsAndSummariesTotalThem) {
  SoftRegistrySetDword(kParentKey, "Log", 1);
  ASSERT_EQ(ZQK_DD8PostInitialize(0, 0, 0, 0, 0), RESULT_OK);
  PlatformDevice device{};
  const LogDeviceRef deviceRef = LogDeviceOfFrame(&device);
  LogShapeKey shape{};
  shape.device = deviceRef.index;
  shape.hasFirst = shape.hasSecond = true;
  shape.first = shape.second =
      SurfaceDesc{kX8R8G8B8, 64, 48, PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, 0};
  struct Frame {
    int32_t answer;
    ComposeReport report;
    const char* line;  // the event the frame writes, "" for none
  };
  // Past 32 bits in total: the summary's counts do not wrap.
  constexpr uint32_t kMany = 0xFFFFFFF0u;
  // The second frame repeats the first and writes nothing. The last one goes under the lock as the
  // third did, yet still writes a way line, because the failed frame between them had taken
  // another way.
  const Frame frames[] = {
      {RESULT_OK, {WAY_IN_PLACE, OPERATION_NONE, 0, 75, 0}, "shape"},
      {RESULT_OK, {WAY_IN_PLACE, OPERATION_NONE, 0, 75, 0}, ""},
      {RESULT_OK, {WAY_UNDER_LOCK, OPERATION_NONE, 0, 9, 2}, "way"},
      {RESULT_BAD_CALL,
       {WAY_THROUGH_SYSTEM_MEMORY, OPERATION_CREATE_IMAGE_SURFACE,
        int32_t(PLATFORM_D3DERR_INVALIDCALL), 4, 1},
       "failure"},
      {RESULT_OK, {WAY_UNDER_LOCK, OPERATION_NONE, 0, kMany, kMany}, "way"},
  };
  uint64_t calls = 0;
  uint64_t locks = 0;
  for (const Frame& frame : frames) {
    LogDisplayFrame(deviceRef, shape, LogFrameOutcome{frame.answer, frame.report, 100, 130});
    calls += frame.report.calls;
    locks += frame.report.deviceLocks;
  }
  ZQK_DD8PreDeinitialize();
  std::vector<LogWords> lines;
  std::vector<LogWords> summaries;
  for (const LogWords& e : SoftFileEvents(0)) {
    if (e.event == "shape" || e.event == "way" || e.event == "failure") lines.push_back(e);
    if (e.event == "summary") summaries.push_back(e);
  }
  // Walks the lines and the frames side by side, passing over frames that write nothing. The
  // comparison after the loop then catches a line too many, and the assertion inside it a line too
  // few.
  size_t next = 0;
  for (const Frame& frame : frames) {
    if (frame.line[0] == '\0') continue;
    ASSERT_LT(next, lines.size());
    const LogWords& line = lines[next++];
    EXPECT_EQ(line.event, frame.line);
    EXPECT_EQ(line.Get("calls"), std::to_string(frame.report.calls)) << line.event;
    EXPECT_EQ(line.Get("device_locks"), std::to_string(frame.report.deviceLocks)) << line.event;
  }
  EXPECT_EQ(next, lines.size());
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].Get("frames"), "5");
  EXPECT_EQ(summaries[0].Get("calls"), std::to_string(calls));
  EXPECT_EQ(summaries[0].Get("device_locks"), std::to_string(locks));
  EXPECT_GT(calls, uint64_t{0xFFFFFFFFu});
}

TEST_F(Log, AShapeWhoseWayChangesGetsAWayLineForEachChange) {
  SoftRegistrySetDword(kParentKey, "Log", 1);
  ZQK_DD8PostInitialize(0, 0, 0, 0, 0);
  PlatformDevice device{};
  PlatformSurface* left = SoftSurfaceCreate(kX8R8G8B8, 64, 48);
  PlatformSurface* right = SoftSurfaceCreate(kX8R8G8B8, 64, 48);
  left->pool = right->pool = PLATFORM_POOL_SYSTEMMEM;
  // In place, then under the lock once copies within a surface are
  // refused (system memory: no device-side way comes first), and back and
  // forth again: a line for each change.
  for (const bool refuse : {false, true, true, false}) {
    device.refuseSameSurfaceCopies = refuse;
    ASSERT_EQ(ZQK_DD8PreDisplay(0, 0, &device, left, right), RESULT_OK);
  }
  SoftSurfaceDestroy(left);
  SoftSurfaceDestroy(right);
  std::vector<LogWords> lines;
  for (const LogWords& e : SoftFileEvents(0)) {
    if (e.event == "shape" || e.event == "way") lines.push_back(e);
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Get("way"), "in-place");
  const std::map<std::string, std::string> wayWords = {
      {"shape", "0"}, {"frame", "2"}, {"way", "under-lock"}, {"answer", "0x00000000"}};
  EXPECT_EQ(lines[1].event, "way");
  EXPECT_EQ(WithoutCallCounts(lines[1]), wayWords);
  EXPECT_EQ(lines[2].Get("frame"), "4");
  EXPECT_EQ(lines[2].Get("way"), "in-place");
}

TEST_F(Log, ShapesPastTheTableAreCountedTogether) {
  SoftRegistrySetDword(kParentKey, "Log", 1);
  ZQK_DD8PostInitialize(0, 0, 0, 0, 0);
  PlatformDevice device{};
  // The surface is tall enough for every rectangle: the largest has LOG_SHAPE_TABLE + 16 rows, and
  // the surface has eight more.
  PlatformSurface* wide = SoftSurfaceCreate(kX8R8G8B8, 64, LOG_SHAPE_TABLE + 24);
  // Eight shapes more than the table holds, by the rectangle's height.
  const int32_t lastRows = int32_t{9} + LOG_SHAPE_TABLE + 8;
  for (int32_t rows = 9; rows < lastRows; ++rows) {
    const Rect rect{0, 0, 64, rows};
    // The second frame shows that a shape without a place in the table is still counted when it
    // comes again.
    for (int repeat = 0; repeat < 2; ++repeat) {
      ASSERT_EQ(ZQK_DD8PreDisplayRect(0, 0, &device, wide, &rect, wide, &rect), RESULT_OK);
    }
  }
  ZQK_DD8PreDeinitialize();
  SoftSurfaceDestroy(wide);
  uint32_t shapes = 0;
  uint64_t frames = 0;
  std::string otherFrames;
  for (const LogWords& e : SoftFileEvents(0)) {
    if (e.event == "shape") {
      ++shapes;
      EXPECT_EQ(e.Get("same_surface"), "yes");
    }
    if (e.event == "summary") {
      frames += std::stoull(e.Get("frames"));
      if (e.Get("shape") == "other") otherFrames = e.Get("frames");
    }
  }
  // Shapes that found the table full get no shape line. Their frames are gathered under the shape
  // "other", eight shapes with two frames each making the 16, so the summaries still add up to all
  // frames run.
  EXPECT_EQ(shapes, LOG_SHAPE_TABLE);
  EXPECT_EQ(frames, 2u * (LOG_SHAPE_TABLE + 8));
  EXPECT_EQ(otherFrames, "16");
}

TEST_F(Log, AtItsLimitTheFileEndsWithOneStoppedLine) {
  // Slot lines with long notes fill the file quickly.
  const std::string slot0 = std::string(kParentKey) + "\\0";
  const std::string text(200, 'z');
  // Binary data of 200 bytes is no usable setting, and each such value brings a long note, so far
  // fewer calls are needed to reach the limit.
  for (const char* name : {"LeftOnTop", "TopBlackLines", "MidBlackLines", "BottomBlackLines"}) {
    SoftRegistrySetValue(slot0.c_str(), name, PLATFORM_REG_BINARY, text.data(), text.size());
  }
  SoftRegistrySetDword(kParentKey, "Log", 1);
  uint32_t calls = 0;
  // The bound only keeps the test from running forever if the log never stops; the assertion after
  // the loop tells the two endings apart.
  for (; calls < 100000; ++calls) {
    ZQK_DD8PostInitialize(0, 0, 0, 0, 0);
    if (!LogIsOn()) break;
  }
  ASSERT_FALSE(LogIsOn());
  ASSERT_EQ(SoftFileCount(), 1u);
  size_t size = 0;
  SoftFileBytes(0, &size);
  EXPECT_LE(size, LOG_FILE_LIMIT_BYTES);
  // The log has to stop close to the limit and not merely somewhere below it, with room kept back
  // for the stopped line itself.
  EXPECT_GT(size, LOG_FILE_LIMIT_BYTES - 2048);
  const std::vector<LogWords> events = SoftFileEvents(0);
  const std::vector<std::string> lines = SoftFileLines(0);
  ASSERT_GT(events.size(), 2u);
  EXPECT_EQ(events.back().event, "stopped");
  EXPECT_EQ(events.back().Get("reason"), "size-limit");
  // The stopped line gives the file's size before that line was added. The test gets the same
  // number by taking off the last line's text and one more byte for its newline.
  EXPECT_EQ(events.back().Get("bytes"), std::to_string(size - lines.back().size() - 1));
  EXPECT_EQ(events[events.size() - 2].event, "slot");
  EXPECT_STREQ(LogFolderProblemToString(LogLastProblem()), "size-limit");

  // Nothing more, from any hook.
  PlatformSurface* a = SoftSurfaceCreate(kX8R8G8B8, 64, 48);
  PlatformDevice device{};
  ZQK_DD8PreDisplay(0, 0, &device, a, a);
  ZQK_DD8PostInitialize(0, 0, 0, 0, 0);
  ZQK_DD8PreDeinitialize();
  SoftSurfaceDestroy(a);
  size_t after = 0;
  SoftFileBytes(0, &after);
  EXPECT_EQ(after, size);
  EXPECT_EQ(SoftFileCount(), 1u);
}

// The same executable name is treated in two ways. In the file's name each unsuitable character is
// replaced and lost, while the header keeps the name in full with escapes, so the original can be
// read back.
TEST_F(Log, HostileNamesReachTheFileQuoted) {
  ProcessIdentity process{};
  std::strcpy(process.executable, "%s%n \"x\".exe");
  process.processId = 7;
  process.started = CalendarTime{2030, 12, 31, 23, 59, 58, 0};
  SoftProcessSet(process);
  SoftEnvironmentSet("ZQK60OU_DD8_LOG", "C:\\users\\player");
  ZQK_DD8PostInitialize(0, 0, 0, 0, 0);
  ASSERT_EQ(SoftFileCount(), 1u);
  EXPECT_EQ(std::string(SoftFilePath(0)), "C:\\users\\player\\_s_n__x_-20301231-235958-7.log");
  const std::vector<std::string> lines = SoftFileLines(0);
  ASSERT_FALSE(lines.empty());
  // The spaces at both ends of the searched text make sure the whole word is matched, with its
  // closing quote. The percent signs appear as %25, so the name was written as data and not used
  // as a format.
  EXPECT_NE(lines[0].find(" exe=\"%25s%25n %22x%22.exe\" "), std::string::npos) << lines[0];
}

}  // namespace
