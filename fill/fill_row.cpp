#include "fill/fill_row.h"

#include <cstring>

void FillRow8(uint8_t* destination, size_t count, uint32_t value) {
  std::memset(destination, static_cast<int>(value & 0xFF), count);
}

void FillRow16(uint8_t* destination, size_t count, uint32_t value) {
  const uint16_t pixel = static_cast<uint16_t>(value);
  for (size_t i = 0; i < count; ++i) std::memcpy(destination + 2 * i, &pixel, 2);
}

void FillRow24(uint8_t* destination, size_t count, uint32_t value) {
  const uint8_t b0 = static_cast<uint8_t>(value);
  const uint8_t b1 = static_cast<uint8_t>(value >> 8);
  const uint8_t b2 = static_cast<uint8_t>(value >> 16);
  for (size_t i = 0; i < count; ++i) {
    destination[3 * i] = b0;
    destination[3 * i + 1] = b1;
    destination[3 * i + 2] = b2;
  }
}

void FillRow32(uint8_t* destination, size_t count, uint32_t value) {
  for (size_t i = 0; i < count; ++i) std::memcpy(destination + 4 * i, &value, 4);
}

// True when the pixel's bytes are all the same, so a byte fill writes it.
static bool IsByteUniform(uint32_t byteWidth, uint32_t value) {
  const uint32_t low = value & 0xFF;
  for (uint32_t i = 1; i < byteWidth; ++i) {
    if (((value >> (8 * i)) & 0xFF) != low) return false;
  }
  return true;
}

// A row of 2-, 3- or 4-byte pixels starts as one block of whole pixels; the
// part already written is then copied after itself, doubling up to a few
// kilobytes and from there in steps of that stretch, which stays in the
// first-level cache. The copies are the C library's, with the machine's
// widest stores, where a loop of pixel stores runs at the speed of memset only
// when the compiler vectorises it for the machine it runs on.
static constexpr size_t kBlockBytes = 96;         // a multiple of 2, 3 and 4
static constexpr size_t kStretchBytes = 32 * 96;  // 3 KiB, well inside any L1

static void FillRowInBlocks(uint8_t* destination, size_t count, uint32_t byteWidth, uint32_t value,
                            void (*walk)(uint8_t*, size_t, uint32_t)) {
  const size_t bytes = count * byteWidth;
  if (bytes < kBlockBytes) {
    walk(destination, count, value);
    return;
  }
  walk(destination, kBlockBytes / byteWidth, value);
  // Every step but the last is a multiple of the block, so each copy starts
  // on a pixel; a step never exceeds what is written, so no copy overlaps.
  for (size_t done = kBlockBytes; done < bytes;) {
    size_t step = done < kStretchBytes ? done : kStretchBytes;
    if (step > bytes - done) step = bytes - done;
    std::memcpy(destination + done, destination, step);
    done += step;
  }
}

void FillRow(uint8_t* destination, size_t count, uint32_t byteWidth, uint32_t value) {
  if (byteWidth == 0 || count == 0) return;
  if (IsByteUniform(byteWidth, value)) {
    std::memset(destination, static_cast<int>(value & 0xFF), count * byteWidth);
    return;
  }
  switch (byteWidth) {
    case 1:
      FillRow8(destination, count, value);
      break;
    case 2:
      FillRowInBlocks(destination, count, 2, value, FillRow16);
      break;
    case 3:
      FillRowInBlocks(destination, count, 3, value, FillRow24);
      break;
    default:
      FillRowInBlocks(destination, count, 4, value, FillRow32);
      break;
  }
}
