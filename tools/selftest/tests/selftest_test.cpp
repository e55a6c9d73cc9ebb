// zqk-selftest.exe as a user runs it: a child process with slot settings in
// the (Wine) registry, on the real plug-in and on test-only stand-ins that
// compose wrongly, compose their own way, fault or lack a hook. Its report,
// exit status and PNG are checked.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/reference_frame.h"
#include "tools/common/file_io.h"
#include "tools/common/png_write.h"
#include "tools/common/test_card.h"
#include "tools/selftest/log_lines.h"
#include "zqk_version.h"

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
const std::string kSmall = "--size 320x240 --frames 2";

std::string ProgramDirectory() {
  char path[MAX_PATH] = {};
  std::string directory(path, GetModuleFileNameA(nullptr, path, sizeof path));
  return directory.substr(0, directory.find_last_of("\\/") + 1);
}

std::string TestPlugin(const char* name) {
  return ProgramDirectory() + "selftest-test-plugins\\" + name + ".dll";
}

std::string TempPath(const char* name) {
  char directory[MAX_PATH] = {};
  GetTempPathA(sizeof directory, directory);
  return std::string(directory) + "zqk-selftest-test-" + std::to_string(GetCurrentProcessId()) +
         "-" + name;
}

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string message;
  ReadWholeFile(path.c_str(), 1 << 24, &bytes, &message);
  return std::string(bytes.begin(), bytes.end());
}

struct ChildRun {
  DWORD exitCode;
  std::string out;
  std::string err;
  std::vector<std::string> lines;  // of `out`, without their line ends
};

// Runs zqk-selftest.exe with `arguments` and waits for it, its output
// captured through files.
ChildRun RunSelftest(const std::string& arguments) {
  const std::string outPath = TempPath("stdout.txt");
  const std::string errPath = TempPath("stderr.txt");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  // Appended piece by piece: GCC 12 sees a false overlap in "..." + string.
  std::string command = ProgramDirectory();
  command.insert(0, 1, '"');
  command += "zqk-selftest.exe\" ";
  command += arguments;
  PROCESS_INFORMATION process{};
  ChildRun run{~DWORD{0}, {}, {}, {}};
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    ADD_FAILURE() << "CreateProcess failed with " << GetLastError() << ": " << command;
  }
  CloseHandle(out);
  CloseHandle(err);
  run.out = ReadText(outPath);
  run.err = ReadText(errPath);
  DeleteFileA(outPath.c_str());
  DeleteFileA(errPath.c_str());
  size_t start = 0;
  for (size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = run.out.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    run.lines.push_back(line);
  }
  return run;
}

std::vector<std::string> LinesStartingWith(const ChildRun& run, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : run.lines) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

// The words of a line, split at spaces.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string LastWord(const std::string& line) {
  const std::vector<std::string> words = Words(line);
  return words.empty() ? "" : words.back();
}

// A kind's line of the time step, in fields; all empty when there is none.
struct TimeLine {
  std::string format, with, without, hook, ratio, way, calls, locks, reason;
};
TimeLine ReadTimeLine(const ChildRun& run, const std::string& kind) {
  static const std::regex line(
      "NOTE time ([-a-z]+) ([0-9A-Z]+): with ([0-9]+[.][0-9]{2}) ms without ([0-9]+[.][0-9]{2}) "
      "ms hook ([0-9]+[.][0-9]{2}) ms ratio ([0-9]+[.][0-9]{3}|-) way ([-a-z]+) calls "
      "([0-9]+|unknown) device-locks ([0-9]+|unknown)(; above 2x: .+)?");
  for (const std::string& text : LinesStartingWith(run, "NOTE time " + kind + " ")) {
    std::smatch f;
    if (std::regex_match(text, f, line) && f[1] == kind) {
      return {f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]};
    }
  }
  return {};
}

// The runtime calls and device locks a frame line names before its way, as
// "; N runtime calls, M device locks"; empty strings when it names none.
std::pair<std::string, std::string> LoggedCounts(const std::string& line) {
  static const std::regex counts("; ([0-9]+) runtime calls?, ([0-9]+) device locks?; composed ");
  std::smatch found;
  if (!std::regex_search(line, found, counts)) return {"", ""};
  return {found[1], found[2]};
}

// Every line but the last is a finding; the last counts them.
void ExpectWellFormedReport(const ChildRun& run) {
  ASSERT_FALSE(run.lines.empty()) << run.err;
  for (size_t i = 0; i + 1 < run.lines.size(); ++i) {
    const std::string tag = run.lines[i].substr(0, 5);
    EXPECT_TRUE(tag == "PASS " || tag == "FAIL " || tag == "NOTE ") << run.lines[i];
  }
  const std::string passes = std::to_string(LinesStartingWith(run, "PASS ").size());
  const std::string fails = std::to_string(LinesStartingWith(run, "FAIL ").size());
  EXPECT_EQ(run.lines.back(), passes + " passed, " + fails + " failed");
}

struct SlotValues {
  DWORD leftOnTop, top, middle, bottom;
};

void WriteSlot(uint32_t slot, const SlotValues* values) {
  const std::string path = "SOFTWARE\\ZQK\\VANTREL\\ORKAS\\" + std::to_string(slot);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
  if (values == nullptr) return;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::pair<const char*, DWORD> named[] = {{"LeftOnTop", values->leftOnTop},
                                                 {"TopBlackLines", values->top},
                                                 {"MidBlackLines", values->middle},
                                                 {"BottomBlackLines", values->bottom}};
  for (const auto& [name, value] : named) {
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof value),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

// The PNG the composed test card must give: the reference frame of the two
// cards in RGB, encoded the same way.
std::vector<uint8_t> ExpectedPng(const FrameSettings& settings) {
  const RgbImage left = MakeTestCard(TEST_CARD_LEFT, kWidth, kHeight);
  const RgbImage right = MakeTestCard(TEST_CARD_RIGHT, kWidth, kHeight);
  const SurfaceImage first{left.pixels, int32_t(kWidth * 3), 3};
  const SurfaceImage second{right.pixels, int32_t(kWidth * 3), 3};
  const Rect frame{0, 0, int32_t(kWidth), int32_t(kHeight)};
  const SurfaceImage composed = ReferenceOverUnder(first, frame, second, frame, settings, true);
  std::vector<uint8_t> png;
  std::string message;
  EXPECT_EQ(EncodePng(RgbImage{kWidth, kHeight, composed.bytes}, &png, &message), PNG_RESULT_OK);
  return png;
}

// The self-test removes the folder it kept its own log in: none is left
// beside the test's temporary files.
void ExpectNoOwnLogFolderLeft() {
  WIN32_FIND_DATAA found{};
  HANDLE left = FindFirstFileA(
      (TempPath("").substr(0, TempPath("").find("zqk-selftest-test-")) + "zqk-selftest-log-*")
          .c_str(),
      &found);
  EXPECT_EQ(left, INVALID_HANDLE_VALUE) << found.cFileName;
  if (left != INVALID_HANDLE_VALUE) FindClose(left);
}

TEST(Selftest, BuiltPluginPassesWithAndWithoutBandsAndWritesTheReferenceFrame) {
  struct SlotCase {
    uint32_t slot;
    SlotValues stored;
    const char* settingsLine;
  };
  const SlotCase cases[] = {
      {1, {1, 6, 10, 4}, "LeftOnTop 1, TopBlackLines 6, MidBlackLines 10, BottomBlackLines 4"},
      {2, {0, 0, 0, 0}, "LeftOnTop 0, TopBlackLines 0, MidBlackLines 0, BottomBlackLines 0"},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE("slot " + std::to_string(c.slot));
    WriteSlot(c.slot, &c.stored);
    const std::string png = TempPath("frame.png");
    const ChildRun run =
        RunSelftest(kSmall + " --slot " + std::to_string(c.slot) + " --frame \"" + png + "\"");
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    ExpectWellFormedReport(run);
    EXPECT_TRUE(LinesStartingWith(run, "FAIL ").empty()) << run.out;
    EXPECT_NE(run.out.find(c.settingsLine), std::string::npos) << run.out;
    EXPECT_EQ(LinesStartingWith(run, "NOTE device: a CopyRects within one surface").size(), 1u)
        << run.out;
    // At least the image surfaces in all three formats are composed anywhere,
    // in every layout of the eyes and on both devices; the refusing one made
    // the plug-in compose without a copy within one surface.
    for (const char* way : {"runtime-device", "refusing-device"}) {
      for (const char* layout : {"two-surfaces", "side-by-side", "same-surface"}) {
        for (const char* format : {"X8R8G8B8", "R5G6B5", "X1R5G5B5"}) {
          const std::string label = std::string("PASS frame image-surface ") + format +
                                    " 320x240 " + layout + " " + way + ": ";
          EXPECT_EQ(LinesStartingWith(run, label).size(), 1u) << label << "\n" << run.out;
        }
      }
    }
    for (const std::string& line : LinesStartingWith(run, "PASS frame image-surface X8R8G8B8 ")) {
      // A mono frame is always composed from a temporary copy: nothing to refuse.
      if (line.find(" refusing-device: ") != std::string::npos &&
          line.find(" same-surface ") == std::string::npos) {
        EXPECT_EQ(line.find("; 0 copies within one surface refused"), std::string::npos) << line;
      }
    }
    // Every frame line ends with the way its frame was composed, after the
    // runtime calls and device locks the log counted for it.
    for (const std::string& line : LinesStartingWith(run, "PASS frame ")) {
      const std::string ending = "; composed " + LastWord(line);
      EXPECT_EQ(line.substr(line.size() - std::min(line.size(), ending.size())), ending) << line;
      EXPECT_NE(LoggedCounts(line).first, "") << line;
    }
    // Where the device offers a multisample type, its kinds are composed
    // with both eyes multisampled and with one plain, on both devices, and
    // timed; otherwise a NOTE says so.
    if (LinesStartingWith(run, "NOTE multisampled: not tried").empty()) {
      for (const char* device : {"runtime-device", "refusing-device"}) {
        for (const char* pair : {"multisampled-render-target(", "multisampled-back-buffer(",
                                 "render-target + multisampled-render-target("}) {
          size_t found = 0;
          for (const std::string& line :
               LinesStartingWith(run, std::string("PASS frame ") + pair)) {
            if (line.find(std::string(" ") + device + ": ") != std::string::npos) ++found;
          }
          EXPECT_GE(found, 1u) << pair << " " << device << "\n" << run.out;
        }
      }
      EXPECT_FALSE(LinesStartingWith(run, "NOTE time multisampled-back-buffer(").empty())
          << run.out;
    }
    // One NOTE a kind on whether its bands lock; render targets never do.
    EXPECT_EQ(LinesStartingWith(run, "NOTE bands ").size(), 6u) << run.out;
    EXPECT_EQ(LinesStartingWith(run, "NOTE bands image-surface: can be locked (").size(), 1u)
        << run.out;
    EXPECT_EQ(LinesStartingWith(run, "NOTE bands render-target: cannot be locked, ").size(), 1u)
        << run.out;
    // The time step: a line for every kind, or a NOTE why not; a ratio
    // above 2 only with its reason; on two image surfaces the way the
    // frames step saw.
    for (const char* kind : {"image-surface", "lockable-render-target", "render-target",
                             "render-target-texture", "managed-texture", "back-buffer"}) {
      const TimeLine time = ReadTimeLine(run, kind);
      if (time.way.empty()) {
        EXPECT_EQ(
            LinesStartingWith(run, std::string("NOTE time ") + kind + ": not measured, ").size(),
            1u)
            << kind << "\n"
            << run.out;
        continue;
      }
      const bool above = time.ratio != "-" && std::stod(time.ratio) > 2.0;
      EXPECT_EQ(!time.reason.empty(), above) << kind << " " << time.ratio << time.reason;
    }
    const TimeLine time = ReadTimeLine(run, "image-surface");
    ASSERT_FALSE(time.way.empty()) << run.out;
    const std::string label =
        "PASS frame image-surface " + time.format + " 320x240 two-surfaces runtime-device: ";
    const std::vector<std::string> frame = LinesStartingWith(run, label);
    ASSERT_EQ(frame.size(), 1u) << label;
    EXPECT_EQ(time.way, LastWord(frame[0]));
    // The same shape to the log: the counts of the frame line.
    const auto [calls, locks] = LoggedCounts(frame[0]);
    EXPECT_EQ(time.calls, calls);
    EXPECT_EQ(time.locks, locks);

    std::vector<uint8_t> written;
    std::string message;
    ASSERT_TRUE(ReadWholeFile(png.c_str(), 1 << 24, &written, &message)) << message;
    const FrameSettings settings{c.stored.leftOnTop, c.stored.top, c.stored.middle,
                                 c.stored.bottom};
    EXPECT_TRUE(written == ExpectedPng(settings)) << "the PNG is not the reference frame";
    DeleteFileA(png.c_str());
    ExpectNoOwnLogFolderLeft();
  }
}

TEST(Selftest, WayOfEachFrameIsReadFromThePluginsOwnLog) {
  const SlotValues bands{1, 6, 10, 4};
  WriteSlot(1, &bands);
  const std::string zip = TempPath("report.zip");
  const ChildRun run = RunSelftest(kSmall + " --slot 1 --report \"" + zip + "\"");
  ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;
  // The report holds the log (its names are stored as they are).
  const std::string archive = ReadText(zip);
  DeleteFileA(zip.c_str());
  EXPECT_NE(archive.find("selftest.log"), std::string::npos);
  // Every frame line names a way the plug-in logs; two image surfaces are
  // composed in place where the runtime carries out a copy within one
  // surface, and under the lock where it is refused.
  for (const std::string& line : LinesStartingWith(run, "PASS frame ")) {
    const std::string way = LastWord(line);
    EXPECT_TRUE(way == "in-place" || way == "under-lock" || way == "on-device" ||
                way == "through-system-memory" || way == "multisampled-in-place" ||
                way == "through-multisampled-target" ||
                way == "in-place-then-multisampled-target" || way == "drawn")
        << line;
  }
  const bool inPlaceAccepted =
      run.out.find("image-surface accepted and carried out") != std::string::npos;
  for (const char* format : {"X8R8G8B8", "R5G6B5", "X1R5G5B5"}) {
    for (const char* device : {"runtime", "refusing"}) {
      const std::string label = std::string("PASS frame image-surface ") + format +
                                " 320x240 two-surfaces " + device + "-device: ";
      const std::vector<std::string> lines = LinesStartingWith(run, label);
      ASSERT_EQ(lines.size(), 1u) << label;
      const bool refusing = std::string(device) == "refusing";
      EXPECT_EQ(LastWord(lines[0]), inPlaceAccepted && !refusing ? "in-place" : "under-lock")
          << lines[0];
      // Image surfaces are in system memory: no lock waits for the device.
      EXPECT_EQ(LoggedCounts(lines[0]).second, "0") << lines[0];
    }
  }
}

TEST(Selftest, LogOffLeavesTheLogOffAndEveryWayUnknown) {
  const SlotValues bands{1, 6, 10, 4};
  WriteSlot(1, &bands);
  // The user's variable names a folder: the run clears it for itself.
  const std::string userFolder = TempPath("user-log");
  ASSERT_TRUE(CreateDirectoryA(userFolder.c_str(), nullptr));
  SetEnvironmentVariableA("ZQK60OU_DD8_LOG", userFolder.c_str());
  const ChildRun run = RunSelftest(kSmall + " --slot 1 --log off");
  SetEnvironmentVariableA("ZQK60OU_DD8_LOG", nullptr);
  const bool userFolderEmpty = RemoveDirectoryA(userFolder.c_str());
  EXPECT_TRUE(userFolderEmpty) << "the plug-in logged into ZQK60OU_DD8_LOG's folder";
  EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
  ExpectWellFormedReport(run);
  EXPECT_EQ(LinesStartingWith(run, "NOTE log: off for this run (--log off)").size(), 1u) << run.out;
  EXPECT_FALSE(LinesStartingWith(run, "PASS frame image-surface ").empty()) << run.out;
  for (const std::string& line : LinesStartingWith(run, "PASS frame ")) {
    EXPECT_EQ(LastWord(line), "unknown") << line;
    EXPECT_EQ(LoggedCounts(line).first, "") << line;
  }
  const TimeLine time = ReadTimeLine(run, "image-surface");
  EXPECT_EQ(std::vector<std::string>({time.way, time.calls, time.locks}),
            (std::vector<std::string>{"unknown", "unknown", "unknown"}))
      << run.out;
  ExpectNoOwnLogFolderLeft();
}

// Runs the self-test on a stand-in with slot 1 holding bands.
ChildRun RunOnStandIn(const char* name) {
  const SlotValues bands{1, 6, 10, 4};
  WriteSlot(1, &bands);
  return RunSelftest(kSmall + " --frames 1 --slot 1 --dll \"" + TestPlugin(name) + "\"");
}

TEST(Selftest, PluginThatWritesNoLogComposesAnUnknownWay) {
  // Stand-ins that compose image surfaces out of place, each its own way,
  // painting the bands by copies from a black image surface of band size;
  // they keep no log, so nothing tells the way.
  for (const char* plugin : {"zqk_test_through_render_target", "zqk_test_through_image_surface"}) {
    SCOPED_TRACE(plugin);
    const ChildRun run = RunOnStandIn(plugin);
    ExpectWellFormedReport(run);
    EXPECT_TRUE(LinesStartingWith(run, "FAIL frame image-surface ").empty()) << run.out;
    EXPECT_EQ(LinesStartingWith(run, "PASS frame image-surface ").size(), 18u) << run.out;
    for (const std::string& line : LinesStartingWith(run, "PASS frame image-surface ")) {
      EXPECT_EQ(LastWord(line), "unknown") << line;
    }
    EXPECT_EQ(ReadTimeLine(run, "image-surface").way, "unknown") << run.out;
  }
}

TEST(Selftest, RefusingDeviceCopiesOnlyTheFirstRectangleOfACall) {
  // A stand-in that gathers the first eye's rows with one call of many
  // rectangles: the refusing device copies the first and drops the rest.
  const ChildRun run = RunOnStandIn("zqk_test_through_image_surface_in_one_call");
  EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
  ExpectWellFormedReport(run);
  for (const char* layout : {"two-surfaces", "side-by-side", "same-surface"}) {
    const std::string label =
        std::string("FAIL frame image-surface X8R8G8B8 320x240 ") + layout + " refusing-device: ";
    const std::vector<std::string> fails = LinesStartingWith(run, label);
    ASSERT_EQ(fails.size(), 1u) << label << "\n" << run.out;
    EXPECT_NE(fails[0].find(" is wrong from column "), std::string::npos) << fails[0];
    EXPECT_NE(fails[0].find("; 1 CopyRects call of several rectangles cut to its first; composed "
                            "unknown"),
              std::string::npos)
        << fails[0];
  }
}

TEST(Selftest, TemporaryStillHeldAfterTheCallFails) {
  const ChildRun run = RunOnStandIn("zqk_test_through_render_target_kept");
  EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
  ExpectWellFormedReport(run);
  // The frame itself is right; the render target it went through lives on.
  for (const char* device : {"runtime-device", "refusing-device"}) {
    const std::string frame =
        std::string("frame image-surface X8R8G8B8 320x240 two-surfaces ") + device + ": ";
    EXPECT_EQ(LinesStartingWith(run, "PASS " + frame).size(), 0u) << run.out;
    EXPECT_EQ(LinesStartingWith(run, "FAIL " + frame).size(), 1u) << run.out;
    EXPECT_EQ(LinesStartingWith(run, "FAIL " + frame +
                                         "1 of the surfaces and textures made during the call "
                                         "still held after ZQK_DD8PreDisplay returned; composed "
                                         "unknown")
                  .size(),
              1u)
        << run.out;
  }
}

TEST(Selftest, PluginThatSwapsTheEyesFailsNamingTheFirstWrongRow) {
  const SlotValues bands{1, 6, 10, 4};
  WriteSlot(1, &bands);
  const ChildRun run = RunSelftest(kSmall + " --frames 1 --slot 1 --dll \"" +
                                   TestPlugin("zqk_test_swapped_eyes") + "\"");
  EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
  ExpectWellFormedReport(run);
  // The top band is right; the upper image's first row is the first wrong
  // one, wherever the eyes are and on both devices. A mono frame has the same
  // picture in both halves, so swapping them goes unseen there.
  for (const char* label :
       {"FAIL frame image-surface X8R8G8B8 320x240 two-surfaces runtime-device: ",
        "FAIL frame image-surface X8R8G8B8 320x240 side-by-side runtime-device: ",
        "FAIL frame image-surface X8R8G8B8 320x240 two-surfaces refusing-device: ",
        "FAIL frame image-surface X8R8G8B8 320x240 side-by-side refusing-device: "}) {
    const std::vector<std::string> fails = LinesStartingWith(run, label);
    ASSERT_EQ(fails.size(), 1u) << label << "\n" << run.out;
    EXPECT_NE(fails[0].find(": row 6 of 240 is wrong from column "), std::string::npos) << fails[0];
    EXPECT_NE(fails[0].find("the left eye's row 0; it holds the right eye's row 0"),
              std::string::npos)
        << fails[0];
  }
  EXPECT_EQ(
      LinesStartingWith(run, "PASS frame image-surface X8R8G8B8 320x240 same-surface ").size(), 2u)
      << run.out;
}

TEST(Selftest, PluginThatFaultsIsReportedAndTheRunStops) {
  WriteSlot(0, nullptr);
  const ChildRun run = RunSelftest(kSmall + " --dll \"" + TestPlugin("zqk_test_faulting") + "\"");
  EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
  ExpectWellFormedReport(run);
  const std::vector<std::string> fails = LinesStartingWith(run, "FAIL ");
  ASSERT_EQ(fails.size(), 1u) << run.out;
  EXPECT_NE(fails[0].find("ZQK_DD8PreDisplay faulted: exception 0xC0000005 (access violation) "
                          "writing address 0x00000000 at zqk_test_faulting.dll+0x"),
            std::string::npos)
      << fails[0];
  // Nothing runs after the fault.
  ASSERT_GE(run.lines.size(), 2u);
  EXPECT_EQ(run.lines[run.lines.size() - 2].rfind("NOTE stopped", 0), 0u) << run.out;
  EXPECT_TRUE(LinesStartingWith(run, "NOTE time").empty()) << run.out;
}

TEST(Selftest, UnusableRunsExitWithTwoAndOneLineSayingWhy) {
  struct UnusableCase {
    std::string arguments;
    const char* reason;  // in the one stderr line
  };
  const UnusableCase cases[] = {
      {"--dll Z:\\no\\such\\plugin.dll", "cannot load Z:\\no\\such\\plugin.dll"},
      {"--dll \"" + TestPlugin("zqk_test_missing_hook") + "\"",
       "does not export ZQK_DD8InterlaceReversed"},
      {"--slot 4", "--slot takes 0 to 3, not '4'"},
      {"--slot", "--slot needs a value"},
      {"--size 320", "--size takes WxH"},
      {"--size 0x240", "--size takes WxH"},
      {"--size 320x4097", "--size takes WxH"},
      {"--frames 0", "--frames takes 1 to 10000"},
      {"--frames=2x", "--frames takes 1 to 10000"},
      {"--fast", "unknown option '--fast'"},
      {"--help=yes", "--help takes no value"},
      {"--log maybe", "--log takes on or off, not 'maybe'"},
  };
  for (const UnusableCase& c : cases) {
    const ChildRun run = RunSelftest("--size 64x48 --frames 1 " + c.arguments);
    EXPECT_EQ(run.exitCode, 2u) << c.arguments << "\n" << run.out << run.err;
    EXPECT_EQ(run.err.rfind("zqk-selftest: ", 0), 0u) << c.arguments << ": " << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.arguments << ": " << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.arguments << ": " << run.err;
  }
}

TEST(Selftest, HelpAndVersionGoToStandardOutput) {
  const ChildRun help = RunSelftest("--help");
  EXPECT_EQ(help.exitCode, 0u);
  EXPECT_EQ(help.out.rfind("Usage: zqk-selftest", 0), 0u) << help.out;
  const ChildRun version = RunSelftest("--version");
  EXPECT_EQ(version.exitCode, 0u);
  EXPECT_EQ(version.lines, std::vector<std::string>{"zqk-selftest " ZQK_VERSION});
}

TEST(Selftest, PictureThatCannotBeWrittenFailsAndLeavesNoFile) {
  WriteSlot(0, nullptr);
  const ChildRun run = RunSelftest(kSmall + " --frames 1 --frame Z:\\no\\such\\folder\\frame.png");
  EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
  ExpectWellFormedReport(run);
  // The frames are the other test's; here only the picture's line counts.
  const std::vector<std::string> fails = LinesStartingWith(run, "FAIL picture");
  ASSERT_EQ(fails.size(), 1u) << run.out;
  EXPECT_EQ(fails[0].rfind("FAIL picture: cannot write Z:\\no\\such\\folder\\frame.png", 0), 0u)
      << fails[0];
}

// A log as the plug-in writes it, by hand: the lines the self-test reads
// for a frame's way among those it skips, values bare and quoted.
TEST(LogLines, FramesTakeTheWayOfTheLineTheyWroteOrOfTheirShape) {
  const std::string t = "2024-05-17T13:45:30.000001Z 12 ";
  const std::string log =
      t + "event=header format=1 plugin=0.13.0 exe=zqk-selftest pid=7\n" + t +
      "event=device device=0 adapter=0 description=\"Wine %22D3D%22 50%25\" type=hal\n" + t +
      "event=slot slot=1 answer=0x00000000 LeftOnTop=1 note=\"a%0Ab\" note=two\n" + t +
      "event=shape shape=0 device=0 slot=1 way=in-place answer=0x00000000 us=120 calls=812 " +
      "device_locks=0\n" + t +
      "event=shape shape=1 device=1 slot=1 way=under-lock answer=0x00000000 us=90\n" + t +
      "event=bogus line without a key\n" + t +
      "event=failure shape=1 frame=3 way=on-device answer=0x88760868 calls=1 device_locks=1 " +
      "failed=LockRect status=0x8876086C\n" + t +
      "event=summary shape=0 frames=3 calls=2436 device_locks=0 reason=periodic\n" + t +
      "event=way shape=0 frame=4 way=under-lock answer=0x00000000 calls=40 device_locks=2\n" + t +
      "event=shape shape=2 device=0 slot=1 way=on-device answer=0x00000000 us=70\n";
  // Fed as the file grows: lines cut anywhere.
  LoggedFrames frames;
  size_t at = 0;
  auto feedLines = [&](int count) {
    for (; count > 0; --count) {
      const size_t end = log.find('\n', at) + 1;
      frames.Append(log.substr(at, 5));
      frames.Append(log.substr(at + 5, end - at - 5));
      at = end;
    }
  };
  feedLines(4);
  EXPECT_EQ(frames.pluginVersion(), "0.13.0");
  LoggedFrame f = frames.Frame("A", 0);
  EXPECT_EQ(f.way, "in-place");
  EXPECT_EQ(f.answer, "0x00000000");
  EXPECT_EQ(DescribeLoggedCalls(f), "; 812 runtime calls, 0 device locks");
  feedLines(1);
  frames.Discard();  // another call's line
  EXPECT_EQ(frames.Frame("B", 0).way, "unknown");
  EXPECT_EQ(frames.Frame("A", 0).way, "in-place");  // a shape seen, the same answer
  EXPECT_EQ(frames.Frame("A", 0).calls, "812");
  EXPECT_EQ(frames.Frame("A", 1).way, "unknown");  // an answer it has not logged
  feedLines(1);
  EXPECT_EQ(frames.Frame("B", 0).way, "unknown");  // the bogus line is none
  feedLines(1);
  f = frames.Frame("B", int32_t(0x88760868));
  EXPECT_EQ(f.way, "on-device");
  EXPECT_EQ(f.failed, "LockRect");
  EXPECT_EQ(f.status, "0x8876086C");
  EXPECT_EQ(DescribeLoggedCalls(f), "; 1 runtime call, 1 device lock");
  EXPECT_EQ(frames.Frame("B", int32_t(0x88760868)).way, "on-device");
  feedLines(1);
  EXPECT_EQ(frames.Frame("C", 0).way, "unknown");  // a summary is no frame's
  feedLines(1);
  // A way line tells a later frame of a known shape, counts and all.
  f = frames.Frame("A", 0);
  EXPECT_EQ(f.way, "under-lock");
  EXPECT_EQ(DescribeLoggedCalls(f), "; 40 runtime calls, 2 device locks");
  feedLines(1);
  // A plug-in older than the counts: the way alone.
  f = frames.Frame("D", 0);
  EXPECT_EQ(f.way, "on-device");
  EXPECT_EQ(DescribeLoggedCalls(f), "");

  LogLine line;
  ASSERT_TRUE(
      ParseLogLine(t + "event=device description=\"Wine %22D3D%22 50%25\" type=hal", &line));
  EXPECT_EQ(line.event, "device");
  ASSERT_NE(LogValue(line, "description"), nullptr);
  EXPECT_EQ(*LogValue(line, "description"), "Wine \"D3D\" 50%");
  EXPECT_EQ(*LogValue(line, "type"), "hal");
  ASSERT_TRUE(ParseLogLine(t + "event=slot note=\"a%0Ab\" note=two", &line));
  EXPECT_EQ(line.values.size(), 2u);
  EXPECT_EQ(*LogValue(line, "note"), "a\nb");
  for (const std::string& bad :
       {t + "event=x key=\"open", t + "event=x key=\"%4\"", t + "event=x key=\"%zz\"",
        t + "event=x key=", t + "event=x =v", t + "key=v event=x", std::string("time 12"),
        std::string("time x1 event=x"), t + "event=x key=\"a\"b"}) {
    EXPECT_FALSE(ParseLogLine(bad, &line)) << bad;
  }
}

}  // namespace
