// The registry file zqk-config exports (its test compares a real export with
// this same file byte for byte under Wine), read back by the preview tool:
// every slot loads the four numbers it was exported with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/slot_settings.h"
#include "tools/preview/preview.h"
#include "tools/preview/tests/run_tool.h"
#include "tools/preview/tests/temp_dir.h"

namespace {

TEST(ConfigExport, PreviewLoadsTheExportedNumbersOfEverySlot) {
  const struct {
    SlotSettings settings;
    const char* summary;  // after "frame 160x200 x8r8g8b8, slot N: "
  } slots[] = {
      {{1, 0, 20, 0},
       "top band 0, left eye 90 rows, middle band 20, right eye 90 rows, bottom band 0"},
      {{0, 10, 20, 10},
       "top band 10, right eye 80 rows, middle band 20, left eye 80 rows, bottom band 10"},
      {{0, 0, 0, 0},
       "top band 0, right eye 100 rows, middle band 0, left eye 100 rows, bottom band 0"},
      {{1, 100, 0, 45},
       "top band 100, left eye 27 rows, middle band 0, right eye 28 rows, bottom band 45"},
  };
  const TempDir dir = MakeTempDir();
  const std::string outPath = PathIn(dir, "out.png");
  for (uint32_t slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const std::string slotText = std::to_string(slot);
    const RunResult run = RunTool(
        {"--size", "160x200", "--reg", ZQK_CONFIG_GOLDEN, "--slot", slotText, "-o", outPath});
    ASSERT_EQ(run.status, PREVIEW_EXIT_OK) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "frame 160x200 x8r8g8b8, slot " + slotText + ": " + slots[slot].summary +
                           "; ZQK_DD8PreDisplay returned 0 RESULT_OK\n");
    const SlotSettings loaded = GetSlotSettings(slot);
    EXPECT_EQ(loaded.leftOnTop, slots[slot].settings.leftOnTop);
    EXPECT_EQ(loaded.topBlackLines, slots[slot].settings.topBlackLines);
    EXPECT_EQ(loaded.midBlackLines, slots[slot].settings.midBlackLines);
    EXPECT_EQ(loaded.bottomBlackLines, slots[slot].settings.bottomBlackLines);
  }
  RemoveTempDir(dir);
}

}  // namespace
