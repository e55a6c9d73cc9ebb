// The row map, built directly.
#include "compose/row_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Entries hold the fill value beforehand, so a row the builder never wrote shows up as 0xDEADBEEF
// and can't pass for a band row, which holds 0.
std::vector<uint32_t> Build(uint32_t height, uint32_t top, uint32_t middle, uint32_t bottom,
                            uint32_t fill = 0xDEADBEEF) {
  std::vector<uint32_t> map(ROW_MAP_CAPACITY, fill);
  BuildRowMap(map.data(), height, ROW_MAP_CAPACITY, top, middle, bottom);
  return map;
}

TEST(BuildRowMap, NoBandsSamplesEveryOtherRowInBothHalves) {
  const std::vector<uint32_t> map = Build(480, 0, 0, 0);
  for (uint32_t i = 0; i < 240; ++i) {
    ASSERT_EQ(map[i], 2 * i);
    ASSERT_EQ(map[240 + i], 2 * i);
  }
}

// 481 free rows split into 240 and 241. The last row is 481 * 240 / 241 = 479, rounded down.
TEST(BuildRowMap, OddFreeRowsGiveTheLowerHalfOneMore) {
  const std::vector<uint32_t> map = Build(481, 0, 0, 0);
  for (uint32_t i = 0; i < 240; ++i) ASSERT_EQ(map[i], 481 * i / 240);
  for (uint32_t i = 0; i < 241; ++i) ASSERT_EQ(map[240 + i], 481 * i / 241);
  EXPECT_EQ(map[480], 479u);
}

TEST(BuildRowMap, BandRowsMapToZero) {
  const std::vector<uint32_t> map = Build(480, 10, 20, 10);
  for (uint32_t r : {0u, 9u, 230u, 249u, 470u, 479u}) EXPECT_EQ(map[r], 0u) << r;
  for (uint32_t i = 0; i < 220; ++i) {
    ASSERT_EQ(map[10 + i], 480 * i / 220);
    ASSERT_EQ(map[250 + i], 480 * i / 220);
  }
  // Row 18 is the ninth below the top band, so i = 8 and 480 * 8 / 220 = 17.45 truncates to 17.
  EXPECT_EQ(map[18], 17u);
}

TEST(BuildRowMap, BandsFillingOrOverflowingTheFrameMapEverythingToZero) {
  // The sums are exactly 480, then 600, then one that wraps to 1 in 32 bits and would look like a
  // tiny band if added without care.
  const uint32_t cases[][3] = {{100, 0, 380}, {200, 200, 200}, {0xFFFFFFFF, 2, 0}};
  for (const auto& bands : cases) {
    const std::vector<uint32_t> map = Build(480, bands[0], bands[1], bands[2]);
    for (uint32_t r = 0; r < 480; ++r) ASSERT_EQ(map[r], 0u) << bands[0];
    EXPECT_EQ(map[480], 0xDEADBEEFu) << "entries past the frame are kept";
  }
}

TEST(BuildRowMap, ASmallerFrameKeepsLaterEntries) {
  std::vector<uint32_t> map(ROW_MAP_CAPACITY, 0);
  BuildRowMap(map.data(), 600, ROW_MAP_CAPACITY, 0, 0, 0);
  const std::vector<uint32_t> before = map;
  BuildRowMap(map.data(), 480, ROW_MAP_CAPACITY, 0, 0, 0);
  for (uint32_t r = 480; r < 600; ++r) ASSERT_EQ(map[r], before[r]);
}

TEST(BuildRowMap, ClampsToTheCapacity) {
  const std::vector<uint32_t> map = Build(5000, 0, 0, 0);
  EXPECT_EQ(map[2047], 2 * 2047u);
  // This is the entry that proves the clamp: halves of 2048 give 4094 here, while halves of 2500
  // would give 3190. The entry at 2047 is 4094 either way.
  EXPECT_EQ(map[4095], 2 * 2047u);
}

}  // namespace
