// Rows of multi-byte pixels start as one block of whole pixels that is then
// doubled, the last copy shorter; every row length around the block size and
// its doublings must come out as the plain pixel walk would write it, and
// nothing past the row may change.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fill/fill_row.h"

namespace {

TEST(FillRowBlocks, EveryPixelWrittenAndNothingPastTheRow) {
  constexpr uint32_t kValue = 0x00A1B2C3;  // bytes differ, so no byte fill applies
  constexpr uint8_t kUntouched = 0x5A;
  const size_t counts[] = {1,  2,  23, 24,  25,  31,  32,  33,  47,   48,  49,
                           95, 96, 97, 191, 192, 193, 767, 768, 1920, 1921};
  for (const uint32_t byteWidth : {2u, 3u, 4u}) {
    for (const size_t count : counts) {
      for (const size_t offset : {0, 1, 3}) {  // unaligned rows too
        std::vector<uint8_t> memory(offset + count * byteWidth + 16, kUntouched);
        FillRow(memory.data() + offset, count, byteWidth, kValue);
        for (size_t i = 0; i < memory.size(); ++i) {
          const bool inRow = i >= offset && i < offset + count * byteWidth;
          const uint8_t expected =
              inRow ? static_cast<uint8_t>(kValue >> (8 * ((i - offset) % byteWidth))) : kUntouched;
          ASSERT_EQ(memory[i], expected) << "width " << byteWidth << ", count " << count
                                         << ", offset " << offset << ", byte " << i;
        }
      }
    }
  }
}

}  // namespace
