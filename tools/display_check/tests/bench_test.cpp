// zqk-display-check --bench without a device: its options, and its lines
// from tick counts (the run itself is in display_check_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/display_check/bench_figures.h"
#include "tools/display_check/options.h"

namespace {

// The parser starts at argv[1], so a program name has to stand in front or the first option would
// be skipped. The vector is taken by value, which leaves the row of the table unchanged.
bool Parse(std::vector<const char*> arguments, DisplayCheckOptions* options, std::string* error) {
  arguments.insert(arguments.begin(), "zqk-display-check");
  return ParseDisplayCheckOptions(int(arguments.size()), arguments.data(), options, error);
}

TEST(BenchOptions, DefaultsAndLimitsAreTaken) {
  struct Case {
    std::vector<const char*> arguments;
    uint32_t frames;
    uint32_t cpuMs;
    uint32_t samples;
  };
  // The rows hit both ends of each range: 0 and 1000 milliseconds, 1 and 10000 frames. The third
  // puts --cpu-ms before --bench, which works because the two are checked together only after the
  // loop.
  const Case cases[] = {
      {{"--bench"}, DISPLAY_BENCH_DEFAULT_BLOCK, 4, 0},
      {{"--bench", "--cpu-ms", "0"}, DISPLAY_BENCH_DEFAULT_BLOCK, 0, 0},
      {{"--cpu-ms=1000", "--bench", "--frames", "10000"}, 10000, 1000, 0},
      {{"--bench", "--frames=1", "--samples", "4", "--slot", "2", "--size", "1920x1080"}, 1, 4, 4},
  };
  for (const Case& c : cases) {
    // New options for each row, since the parser writes only the fields that are named and a value
    // would carry over from the row before.
    DisplayCheckOptions options;
    std::string error;
    ASSERT_TRUE(Parse(c.arguments, &options, &error)) << error;
    EXPECT_TRUE(options.bench);
    EXPECT_FALSE(options.check);
    EXPECT_EQ(options.frames, c.frames);
    EXPECT_EQ(options.cpuMs, c.cpuMs);
    EXPECT_EQ(options.samples, c.samples);
  }
  // The check keeps its own count of frames.
  DisplayCheckOptions check;
  std::string error;
  ASSERT_TRUE(Parse({"--check"}, &check, &error)) << error;
  EXPECT_EQ(check.frames, 300u);
}

TEST(BenchOptions, EachWrongCommandLineSaysWhatWasWrong) {
  struct Case {
    std::vector<const char*> arguments;
    const char* error;
  };
  // The two wrong frame counts name different ranges because they fail in different places: 0 in
  // the loop, 10001 at the block limit after it. The lone `--cpu-ms 4` is the default value and is
  // refused all the same.
  const Case cases[] = {
      {{"--bench", "--check"}, "--bench and --check exclude each other"},
      {{"--bench", "--fullscreen"}, "--bench runs in a window: --fullscreen cannot go with it"},
      {{"--bench=1"}, "--bench takes no value"},
      {{"--cpu-ms", "4"}, "--cpu-ms needs --bench"},
      {{"--bench", "--cpu-ms", "1001"}, "--cpu-ms takes 0 to 1000 milliseconds, not '1001'"},
      {{"--bench", "--cpu-ms", "-1"}, "--cpu-ms takes 0 to 1000 milliseconds, not '-1'"},
      {{"--bench", "--cpu-ms"}, "--cpu-ms needs a value"},
      {{"--bench", "--frames", "10001"},
       "--frames with --bench takes 1 to 10000 frames a block, not 10001"},
      {{"--bench", "--frames", "0"}, "--frames takes 1 to 100000, not '0'"},
      {{"--bench", "--samples", "1"}, "--samples takes 0 (none) or 2 to 16, not '1'"},
      {{"--bench", "--png", "x.png"}, "--png needs --check"},
  };
  for (const Case& c : cases) {
    DisplayCheckOptions options;
    std::string error;
    EXPECT_FALSE(Parse(c.arguments, &options, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(BenchLines, TicksPrintAsRoundedMillisecondsAndRatios) {
  struct Milliseconds {
    int64_t ticks;
    int64_t frequency;
    const char* text;
  };
  // At 10 MHz a millisecond is 10000 ticks, so 123449 is 12.3449 ms and rounds down, while 123450
  // is 12.345 and rounds up. A negative count prints as zero. The last row is 86400009.9999 ms,
  // where the carry runs through both decimals into the whole part.
  const Milliseconds times[] = {
      {0, 10000000, "0.00"},
      {123449, 10000000, "12.34"},
      {123450, 10000000, "12.35"},
      {-5, 10000000, "0.00"},
      // The ACPI timer's rate; one hour in ticks.
      {3579545LL * 3600, 3579545, "3600000.00"},
      // A day at 10 MHz, the rest rounding up across a whole millisecond.
      {864000000000LL + 99999, 10000000, "86400010.00"},
  };
  for (const Milliseconds& t : times) {
    EXPECT_EQ(TicksAsMilliseconds(t.ticks, t.frequency), t.text) << t.ticks << " / " << t.frequency;
  }
  EXPECT_EQ(RatioText(1066, 1000), "1.066");
  EXPECT_EQ(RatioText(2, 3), "0.667");
  EXPECT_EQ(RatioText(864000000000LL, 10), "86400000000.000");
  // A zero divisor has no ratio and prints a dash.
  EXPECT_EQ(RatioText(5, 0), "-");

  // No ticks give 0, and the input need not be sorted.
  EXPECT_EQ(MedianTicks({}), 0);
  EXPECT_EQ(MedianTicks({9, 1, 5}), 5);
  EXPECT_EQ(MedianTicks({9, 1, 4, 7}), 5);  // (4 + 7) / 2, rounded down
  // Adding these two would overflow int64_t, so the mean of the middle pair has to be found
  // without their plain sum.
  EXPECT_EQ(MedianTicks({INT64_MAX, INT64_MAX - 2}), INT64_MAX - 1);
}

TEST(BenchLines, ARunPrintsItsThreeLinesExactly) {
  // Ticks at 10 MHz, chosen so that rounding shows: 182345 is 18.2345 ms and prints 18.23, and the
  // copy's 49 ticks print 0.00. The ratios are 182345 / 171000 = 1.0663 and 180004 / 171000 =
  // 1.0526.
  BenchFigures f;
  f.width = 1920;
  f.height = 1080;
  f.cpuMs = 4;
  f.frequency = 10000000;
  f.frameWithHook = 182345;
  f.frameWithoutHook = 171000;
  f.hookCall = 1200;
  f.frameWithCopy = 180004;
  f.copyCall = 49;
  f.scene = 81234;
  const std::vector<std::string> plain = {
      "bench 1920x1080 plain cpu 4 ms: with 18.23 ms, without 17.10 ms, hook 0.12 ms, ratio 1.066",
      "bench 1920x1080 plain cpu 4 ms copy: with 18.00 ms, without 17.10 ms, copy 0.00 ms, ratio "
      "1.053",
      "bench 1920x1080 plain scene: 8.12 ms",
  };
  EXPECT_EQ(BenchLines(f), plain);
  // With samples set, the kind is joined by a hyphen and stays one word in the line, unlike the
  // status line's "4x multisampled". The scene's line carries no cpu part, so cpuMs does not show
  // in it.
  f.samples = 4;
  f.cpuMs = 0;
  EXPECT_EQ(BenchLines(f)[0],
            "bench 1920x1080 4x-multisampled cpu 0 ms: with 18.23 ms, without 17.10 ms, hook 0.12 "
            "ms, ratio 1.066");
  EXPECT_EQ(BenchLines(f)[2], "bench 1920x1080 4x-multisampled scene: 8.12 ms");
}

}  // namespace
