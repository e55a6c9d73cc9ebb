// The tool end to end: its PNG against the out-of-place reference frame, its
// settings paths, and its failures, which must leave no file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "settings/slot_settings.h"
#include "tests/support/reference_frame.h"
#include "tools/preview/png_read.h"
#include "tools/preview/preview.h"
#include "tools/preview/surface_pixels.h"
#include "tools/preview/tests/run_tool.h"
#include "tools/preview/tests/temp_dir.h"
#include "zqk_version.h"

namespace {

// Every pixel differs from its neighbours, and every row of one eye from
// every row of the other.
RgbImage Eye(bool left, uint32_t width, uint32_t height) {
  // Rows are packed without padding, three bytes a pixel in the order red, green, blue.
  RgbImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 3)};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = image.pixels.data() + (size_t{y} * width + x) * 3;
      // Over the fixture's 11 rows the left red climbs from 8 to 208 and the right red falls from
      // 250 to 50, so a row taken from the wrong height is noticed. Blue, 200 or 16, tells the
      // eyes apart.
      p[0] = static_cast<uint8_t>(left ? 8 + 20 * y : 250 - 20 * y);
      // Green wraps modulo 256: in the right eye x = 4 gives 290, stored as 34. Neighbours still
      // differ, because a step of 40 is never a multiple of 256.
      p[1] = static_cast<uint8_t>(40 * x + (left ? 3 : 130));
      p[2] = static_cast<uint8_t>(left ? 200 : 16);
    }
  }
  return image;
}

// ASSERT_EQ returns from the function it stands in, so this helper has to return void. A failure
// here ends the helper and not the test that called it.
void WritePng(const std::string& path, const RgbImage& image) {
  std::vector<uint8_t> bytes;
  std::string message;
  ASSERT_EQ(EncodePng(image, &bytes, &message), PNG_RESULT_OK) << message;
  WriteBytes(path, bytes);
}

// EXPECT is used because the function returns a value. After a failed decode the picture is still
// returned, and the caller's comparison runs on it.
RgbImage ReadPng(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  RgbImage image{};
  std::string message;
  EXPECT_EQ(DecodePng(bytes.data(), bytes.size(), PREVIEW_PNG_LIMITS, &image, &message),
            PNG_RESULT_OK)
      << path << ": " << message;
  return image;
}

// What a surface of `format` keeps of the picture.
RgbImage ThroughFormat(const RgbImage& image, uint32_t format) {
  // The surface lives just for this round trip, and the returned picture owns its own pixels. As
  // an example, blue 200 in r5g6b5 keeps its top five bits, 25, and comes back as 206 once they
  // are repeated. Expected frames need the same loss, or they would differ from the tool's output
  // in the narrow formats.
  PlatformSurface* surface = SoftSurfaceCreate(format, image.width, image.height);
  WriteRgbToSurface(image, surface);
  RgbImage kept = ReadRgbFromSurface(surface);
  SoftSurfaceDestroy(surface);
  return kept;
}

// The reference model works on bytes, so it composes RGB rows as well as
// surface rows.
RgbImage ExpectedFrame(const RgbImage& left, const RgbImage& right, const FrameSettings& settings,
                       bool bandsPainted) {
  // The pitch is the bytes from one row to the next, 15 for a picture 5 pixels wide. The 3 passed
  // below is the bytes per pixel.
  const int32_t pitch = int32_t(left.width * 3);
  const SurfaceImage first{left.pixels, pitch, 3};
  const SurfaceImage second{right.pixels, pitch, 3};
  const Rect rect{0, 0, int32_t(left.width), int32_t(left.height)};
  // The left eye is passed first whatever the order on screen, as leftOnTop within the settings
  // decides which eye is on top.
  const SurfaceImage frame = ReferenceOverUnder(first, rect, second, rect, settings, bandsPainted);
  return RgbImage{left.width, left.height, frame.bytes};
}

// Gives each test a fresh directory holding the two eye pictures as PNG files. The output path is
// only named, not created, so a test can tell whether the tool wrote it.
class PreviewRun : public testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    leftPath = PathIn(dir, "left.png");
    rightPath = PathIn(dir, "right.png");
    outPath = PathIn(dir, "out.png");
    WritePng(leftPath, left);
    WritePng(rightPath, right);
  }
  void TearDown() override { RemoveTempDir(dir); }

  // The height is odd on purpose of coverage: without bands the eyes cannot share 11 rows equally,
  // so the split into 5 and 6 is compared too. Bands that add up to an odd number leave an even
  // split.
  const RgbImage left = Eye(true, 5, 11);
  const RgbImage right = Eye(false, 5, 11);
  TempDir dir;
  std::string leftPath;
  std::string rightPath;
  std::string outPath;
};

struct FrameCase {
  const char* format;
  // In the order leftOnTop, top, middle, bottom, the bands being counted in rows.
  FrameSettings settings;
  bool bandsPainted;  // P8 and A8P8 bands are never painted, A8 ones refused
  const char* resultName;
};

TEST_F(PreviewRun, OutputEqualsReferenceFrameInEveryFormat) {
  // Bands of 2, 1 and 3 rows leave 5 of the 11 rows for the two eyes, while a single band of 1
  // leaves 5 for each. The value 7 for leftOnTop checks that numbers other than 0 and 1 are
  // treated as the reference treats them.
  const FrameCase cases[] = {
      {"x8r8g8b8", {0, 0, 0, 0}, true, "RESULT_OK"},  {"x8r8g8b8", {1, 2, 1, 3}, true, "RESULT_OK"},
      {"r8g8b8", {1, 0, 3, 0}, true, "RESULT_OK"},    {"a8r8g8b8", {0, 1, 0, 0}, true, "RESULT_OK"},
      {"r5g6b5", {1, 1, 1, 1}, true, "RESULT_OK"},    {"x1r5g5b5", {0, 0, 0, 2}, true, "RESULT_OK"},
      {"a4r4g4b4", {7, 0, 2, 0}, true, "RESULT_OK"},  {"r3g3b2", {1, 2, 0, 0}, true, "RESULT_OK"},
      {"a8r3g3b2", {0, 0, 0, 1}, true, "RESULT_OK"},  {"p8", {1, 1, 1, 1}, false, "RESULT_OK"},
      {"a8", {0, 1, 0, 1}, false, "RESULT_BAD_CALL"}, {"a8p8", {1, 2, 0, 0}, false, "RESULT_OK"},
  };
  for (const FrameCase& c : cases) {
    const FrameSettings& s = c.settings;
    SCOPED_TRACE(std::string(c.format) + " leftOnTop " + std::to_string(s.leftOnTop) + " bands " +
                 std::to_string(s.top) + "/" + std::to_string(s.middle) + "/" +
                 std::to_string(s.bottom));
    const RunResult run =
        RunTool({"--left", leftPath, "--right", rightPath, "--format", c.format, "--left-on-top",
                 std::to_string(s.leftOnTop), "--top", std::to_string(s.top), "--mid",
                 std::to_string(s.middle), "--bottom", std::to_string(s.bottom), "-o", outPath});
    // The exit status tells whether the tool did its work, not what the hook returned: the a8 case
    // ends with RESULT_BAD_CALL in the summary and still exits with PREVIEW_EXIT_OK.
    ASSERT_EQ(run.status, PREVIEW_EXIT_OK) << run.err;
    const uint32_t format = PreviewFormatFromName(c.format);
    // The tool composes inside a surface of the format, whereas here each eye is reduced to the
    // format first and then composed as RGB. The results agree only if composing moves whole
    // pixels and leaves their values alone.
    const RgbImage expected =
        ExpectedFrame(ThroughFormat(left, format), ThroughFormat(right, format), s, c.bandsPainted);
    EXPECT_EQ(ReadPng(outPath).pixels, expected.pixels);
    EXPECT_NE(run.out.find(c.resultName), std::string::npos) << run.out;
  }
}

// Bands of 1 and 2 rows leave 8 of the 11, so each eye gets 4. No settings file or --left-on-top
// is given, so leftOnTop is 0 and the right eye comes first.
TEST_F(PreviewRun, SummaryGivesBandsHalvesAndEyes) {
  const RunResult run = RunTool(
      {"--left", leftPath, "--right", rightPath, "--top", "1", "--mid", "2", "-o", outPath});
  ASSERT_EQ(run.status, PREVIEW_EXIT_OK) << run.err;
  EXPECT_EQ(run.out,
            "frame 5x11 x8r8g8b8, slot 0: top band 1, right eye 4 rows, middle band 2, left eye 4 "
            "rows, bottom band 0; ZQK_DD8PreDisplay returned 0 RESULT_OK\n");
}

// Version 5.00 files are UTF-16LE with a byte order mark.
std::vector<uint8_t> Utf16File(const std::string& text) {
  // A zero high byte gives correct UTF-16 for characters up to 0xFF, which covers the ASCII text
  // used here.
  std::vector<uint8_t> bytes{0xFF, 0xFE};
  for (char c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
  }
  return bytes;
}

TEST_F(PreviewRun, RegFileIsReadThroughTheInitialiseHookWithItsTypeRules) {
  // LeftOnTop as the string "1" reads as 0x31, TopBlackLines as one binary
  // byte reads as 2, BottomBlackLines is deleted again.
  const std::string regPath = PathIn(dir, "slot2.reg");
  // The operations take effect in file order, so the last line removes the 3 set just before it.
  // In the other order BottomBlackLines would end up as 3.
  WriteBytes(regPath, Utf16File("Windows Registry Editor Version 5.00\r\n\r\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\2]\r\n"
                                "\"LeftOnTop\"=\"1\"\r\n"
                                "\"TopBlackLines\"=hex:02\r\n"
                                "\"MidBlackLines\"=dword:00000001\r\n"
                                "\"BottomBlackLines\"=dword:00000003\r\n"
                                "\"BottomBlackLines\"=-\r\n"));
  const RunResult run = RunTool(
      {"--left", leftPath, "--right", rightPath, "--reg", regPath, "--slot", "2", "-o", outPath});
  ASSERT_EQ(run.status, PREVIEW_EXIT_OK) << run.err;
  // RunTool runs the tool inside the test process, which is why the slot table it loaded can be
  // inspected afterwards.
  const SlotSettings loaded = GetSlotSettings(2);
  // The string's bytes are 0x31 and a closing zero, which read as a little-endian number give 0x31
  // and not 1.
  EXPECT_EQ(loaded.leftOnTop, 0x31u);
  EXPECT_EQ(loaded.topBlackLines, 2u);
  EXPECT_EQ(loaded.midBlackLines, 1u);
  EXPECT_EQ(loaded.bottomBlackLines, 0u);
  // The default format x8r8g8b8 keeps 8 bits a channel, so the pictures need no pass through
  // ThroughFormat. Bands of 2 and 1 leave 8 rows, 4 for each eye.
  EXPECT_EQ(ReadPng(outPath).pixels, ExpectedFrame(left, right, {0x31, 2, 1, 0}, true).pixels);
}

TEST_F(PreviewRun, FlagsOverrideTheRegFileAndAMissingKeyReadsAsZero) {
  const std::string regPath = PathIn(dir, "slot0.reg");
  WriteText(regPath,
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0]\n"
            "\"TopBlackLines\"=dword:5\n\"LeftOnTop\"=dword:1\n");
  // The flag replaces just the value it names: the top band is 1 instead of the file's 5, while
  // LeftOnTop stays 1 from the file.
  RunResult run = RunTool(
      {"--left", leftPath, "--right", rightPath, "--reg", regPath, "--top", "1", "-o", outPath});
  ASSERT_EQ(run.status, PREVIEW_EXIT_OK) << run.err;
  EXPECT_EQ(ReadPng(outPath).pixels, ExpectedFrame(left, right, {1, 1, 0, 0}, true).pixels);

  // The file has a key for slot 0 alone. Asking for slot 1 still succeeds, with a note on stderr
  // and zeros for the settings, and nothing of the run before may show through in the same
  // process.
  run = RunTool(
      {"--left", leftPath, "--right", rightPath, "--reg", regPath, "--slot", "1", "-o", outPath});
  ASSERT_EQ(run.status, PREVIEW_EXIT_OK) << run.err;
  EXPECT_NE(run.err.find("no key"), std::string::npos) << run.err;
  EXPECT_EQ(ReadPng(outPath).pixels, ExpectedFrame(left, right, {0, 0, 0, 0}, true).pixels);
}

// Bands of 6 and 6 need 12 rows where the frame has 11. The hook's rejection is reported in the
// summary and is not a failure of the tool, and the picture written is the full left eye.
TEST_F(PreviewRun, BandsTallerThanTheFrameLeaveItUnchangedAndSaySo) {
  const RunResult run = RunTool(
      {"--left", leftPath, "--right", rightPath, "--top", "6", "--bottom", "6", "-o", outPath});
  ASSERT_EQ(run.status, PREVIEW_EXIT_OK) << run.err;
  EXPECT_EQ(ReadPng(outPath).pixels, left.pixels);
  EXPECT_NE(run.out.find("frame left unchanged"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("returned 1 RESULT_REJECTED"), std::string::npos) << run.out;
}

TEST_F(PreviewRun, EveryExampleLoadsItsSlotWithoutANote) {
  const struct {
    const char* file;
    SlotSettings settings;
  } examples[] = {
      {"default.reg", {0, 0, 0, 0}},
      {"left-on-top.reg", {1, 0, 0, 0}},
      {"middle-band.reg", {1, 0, 30, 0}},
      {"letterbox.reg", {1, 60, 20, 60}},
  };
  for (const auto& example : examples) {
    SCOPED_TRACE(example.file);
    // No eye pictures are given, so --size sets the frame. At 200 rows even the tallest example
    // fits: 60 + 20 + 60 rows of bands leave 60 for the eyes.
    const RunResult run =
        RunTool({"--size", "160x200", "--reg", std::string(ZQK_EXAMPLES_DIR) + "/" + example.file,
                 "-o", outPath});
    ASSERT_EQ(run.status, PREVIEW_EXIT_OK) << run.err;
    EXPECT_EQ(run.err, "");
    const SlotSettings loaded = GetSlotSettings(0);
    EXPECT_EQ(loaded.leftOnTop, example.settings.leftOnTop);
    EXPECT_EQ(loaded.topBlackLines, example.settings.topBlackLines);
    EXPECT_EQ(loaded.midBlackLines, example.settings.midBlackLines);
    EXPECT_EQ(loaded.bottomBlackLines, example.settings.bottomBlackLines);
  }
}

struct FailureCase {
  const char* label;
  std::vector<std::string> args;  // "@x" stands for the file x in the test's directory
  const char* message;            // part of what stderr must say
  // 1 is for input or output that cannot be used, 2 for a command line that is itself wrong.
  int status;
};

TEST_F(PreviewRun, FailuresSayWhyAndLeaveNoFileBehind) {
  WriteText(PathIn(dir, "text.png"), "not a picture\n");
  {
    std::vector<uint8_t> half = ReadBytes(leftPath);
    // Half the file still begins with a valid PNG signature, so the damage shows up only while
    // decoding.
    half.resize(half.size() / 2);
    WriteBytes(PathIn(dir, "half.png"), half);
  }
  WritePng(PathIn(dir, "tall.png"), Eye(true, 5, 12));
  // One pixel wider than the limit and a single row high, so that the width alone is what gets it
  // refused.
  WritePng(PathIn(dir, "huge.png"), Eye(true, PREVIEW_PNG_LIMITS.maxWidth + 1, 1));
  WriteText(PathIn(dir, "bad-line.reg"),
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0]\n"
            "\"LeftOnTop\"=dword:1\n\"TopBlackLines\"=word:2\n");
  WriteText(PathIn(dir, "no-header.reg"), "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n");
  // Taken after the inputs are written and before the first run, so an output or temporary file
  // left by a case makes the later listing differ.
  const std::vector<std::string> inputs = ListDir(dir);

  const FailureCase cases[] = {
      {"missing file", {"--left", "@absent.png", "--right", "@right.png"}, "cannot open", 1},
      {"text as PNG", {"--left", "@text.png", "--right", "@right.png"}, "not a readable PNG", 1},
      {"truncated PNG", {"--left", "@left.png", "--right", "@half.png"}, "not a readable PNG", 1},
      {"sizes differ", {"--left", "@left.png", "--right", "@tall.png"}, "differ in size", 1},
      {"too large", {"--left", "@huge.png", "--right", "@huge.png"}, "larger than the limit", 1},
      {"directory as PNG", {"--left", "@.", "--right", "@right.png"}, "not a regular file", 1},
      {"bad .reg line", {"--reg", "@bad-line.reg"}, "bad-line.reg:5:", 1},
      {"no .reg header", {"--reg", "@no-header.reg"}, "no-header.reg:1:", 1},
      {"missing .reg", {"--reg", "@absent.reg"}, "cannot open", 1},
      {"unknown format", {"--format", "r8g8b8a8"}, "unknown format 'r8g8b8a8'", 2},
      {"one eye only", {"--left", "@left.png"}, "both --left and --right", 2},
      {"slot past the table", {"--slot", "4"}, "--slot must be 0 to 3", 2},
      {"not a number", {"--top", "ten"}, "needs a 32-bit number", 2},
      {"no output", {}, "-o OUT.png is required", 2},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      // The name after the @ is joined to the test's directory, so "@." names the directory
      // itself. Arguments without the mark are passed as they are.
      args.push_back(arg[0] == '@' ? PathIn(dir, arg.c_str() + 1) : arg);
    }
    // The label is turned into a string to compare its text, since comparing two char pointers
    // would compare addresses.
    if (std::string(c.label) != "no output") {
      args.push_back("-o");
      args.push_back(outPath);
    }
    const RunResult run = RunTool(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ListDir(dir), inputs);
  }
}

TEST_F(PreviewRun, UnwritableOutputLeavesNoTemporaryFile) {
  const std::string sub = PathIn(dir, "sub");
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  // The directory "absent" does not exist, so no file can be created beside the output path.
  const RunResult run =
      RunTool({"--left", leftPath, "--right", rightPath, "-o", sub + "/absent/out.png"});
  EXPECT_EQ(run.status, PREVIEW_EXIT_FAILED);
  EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
  // Renaming onto a directory fails after the temporary file was written.
  const RunResult onto = RunTool({"--left", leftPath, "--right", rightPath, "-o", sub});
  EXPECT_EQ(onto.status, PREVIEW_EXIT_FAILED);
  EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"left.png", "right.png", "sub"}));
  rmdir(sub.c_str());
}

// The output path is valid here and the format is not, so the tool must not open or empty the file
// before it has accepted its arguments.
TEST_F(PreviewRun, FailureKeepsAnEarlierOutputFileAsItWas) {
  WriteText(outPath, "earlier");
  const RunResult run = RunTool({"--format", "nope", "-o", outPath});
  EXPECT_EQ(run.status, PREVIEW_EXIT_USAGE);
  EXPECT_EQ(ReadBytes(outPath), (std::vector<uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
}

// Runs the built program as a separate process and returns its exit status. It returns -1 if the
// program could not be started or did not exit normally, which no exit status from 0 to 255 can be
// mistaken for.
int Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(ZQK_PREVIEW_BINARY)};
  // The pointers refer to the caller's strings, which outlive the spawn call. The list must end
  // with a null pointer.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 are stdout and stderr, sent to /dev/null to keep the program's messages
  // out of the test log.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number when it fails, and then there is no child to wait for.
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PreviewRun, HelpAndVersionNeedNoOutputFile) {
  const RunResult version = RunTool({"--version"});
  EXPECT_EQ(version.status, PREVIEW_EXIT_OK);
  EXPECT_EQ(version.out, std::string("zqk-preview ") + ZQK_VERSION + "\n");
  const RunResult help = RunTool({"--help"});
  EXPECT_EQ(help.status, PREVIEW_EXIT_OK);
  EXPECT_EQ(help.out, PreviewUsageText());
  EXPECT_EQ(version.err + help.err, "");
}

TEST_F(PreviewRun, BinaryComposesTheTestCardAndExitsNonZeroOnErrors) {
  // The band takes 4 of 48 rows and leaves 22 for each eye, which puts it right after row 21.
  EXPECT_EQ(Spawn({"--size", "64x48", "--mid", "4", "-o", outPath}), PREVIEW_EXIT_OK);
  const RgbImage card = ReadPng(outPath);
  EXPECT_EQ(card.width, 64u);
  EXPECT_EQ(card.height, 48u);
  // The middle band, rows 22 to 25, is black.
  for (size_t i = 22 * 64 * 3; i < 26 * 64 * 3; ++i) ASSERT_EQ(card.pixels[i], 0) << i;
  EXPECT_EQ(Spawn({"--format", "p9", "-o", PathIn(dir, "p9.png")}), PREVIEW_EXIT_USAGE);
  EXPECT_EQ(Spawn({"--left", PathIn(dir, "absent.png"), "--right", rightPath, "-o",
                   PathIn(dir, "absent-out.png")}),
            PREVIEW_EXIT_FAILED);
  // Of the three runs just the successful one may add a file.
  EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"left.png", "out.png", "right.png"}));
}

}  // namespace
