/*
 * Makes eye images whose pixels encode where they came from, composes them through the plug-in's
 * hooks, and works out which source row each output row should hold. FillEye writes the pixel code
 * and FirstWrongSqueezedRow rebuilds it to compare, so the two must change together. Settings
 * belong to a slot, not to the pair, so LoadSlot has to run before a frame is composed with them.
 */
#include "bench/bench_frames.h"

#include "hooks/hooks.h"
#include "tests/support/slot_registry.h"

EyePair CreateEyePair(FrameSize size, SoftSurfaceKind kind, EmulatedRuntime runtime) {
  EyePair pair{SoftSurfaceCreate(kFormatX8R8G8B8, size.width, size.height),
               SoftSurfaceCreate(kFormatX8R8G8B8, size.width, size.height),
               EmulatedDevice(runtime)};
  SetSurfaceKind(pair.left, kind);
  SetSurfaceKind(pair.right, kind);
  FillEye(pair.left->bits, pair.left->pitch, size, 0);
  FillEye(pair.right->bits, pair.right->pitch, size, 1);
  return pair;
}

// The pair holds its surfaces as raw pointers, so each CreateEyePair needs this call.
void DestroyEyePair(EyePair& pair) {
  SoftSurfaceDestroy(pair.left);
  SoftSurfaceDestroy(pair.right);
  pair.left = nullptr;
  pair.right = nullptr;
}

void FillEye(uint8_t* bits, int32_t pitch, FrameSize size, uint32_t eye) {
  for (uint32_t y = 0; y < size.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bits + static_cast<ptrdiff_t>(pitch) * y);
    // Bit 31 holds the eye, bits 12 to 30 the row and the low 12 bits the column: eye 1, row 3,
    // column 5 gives 0x80003005.
    for (uint32_t x = 0; x < size.width; ++x) row[x] = (eye << 31) | (y << 12) | (x & 0xFFF);
  }
}

void LoadSlot(uint32_t slot, uint32_t leftOnTop, Bands bands) {
  StoreSlotSettings(slot, leftOnTop, bands.top, bands.middle, bands.bottom);
  ZQK_DD8PostInitialize(0, slot, 0, 0, 0);
}

uint32_t SourceRowOfHalf(uint32_t row, uint32_t height, uint32_t halfRows) {
  // The 64-bit product cannot wrap; halfRows must not be zero. For height 5 and 3 half rows, rows
  // 0, 1, 2 take 0, 1, 3.
  return static_cast<uint32_t>(uint64_t{row} * height / halfRows);
}

std::string SizeName(FrameSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string BandsName(Bands bands) {
  return std::to_string(bands.top) + "-" + std::to_string(bands.middle) + "-" +
         std::to_string(bands.bottom);
}

std::string MemcpyName(FrameSize size) { return "memcpy/" + SizeName(size); }

std::string MemcpyReference(FrameSize size) { return "ref=" + MemcpyName(size); }

size_t FrameBytes(FrameSize size) { return size_t{size.width} * size.height * 4; }

int64_t FirstWrongSqueezedRow(const uint8_t* frame, int32_t pitch, FrameSize size, uint32_t phase) {
  const uint32_t upperRows = size.height / 2;
  // An odd height gives the lower half the extra row: 5 splits into 2 and 3.
  const uint32_t lowerRows = size.height - upperRows;
  for (uint32_t y = 0; y < size.height; ++y) {
    const bool upper = y < upperRows;
    const uint32_t eye = upper ? 0 : 1;
    const uint32_t halfRow = upper ? y : y - upperRows;
    const uint32_t source =
        SourceRowOfHalf(halfRow, size.height, upper ? upperRows : lowerRows) + phase;
    const auto* row = reinterpret_cast<const uint32_t*>(frame + static_cast<ptrdiff_t>(pitch) * y);
    for (uint32_t x = 0; x < size.width; ++x) {
      if (row[x] != ((eye << 31) | (source << 12) | (x & 0xFFF))) return y;
    }
  }
  return -1;
}

bool PluginSqueezeMatches(FrameSize size) {
  EyePair pair = CreateEyePair(size);
  LoadSlot(0, 1, Bands{0, 0, 0});
  // The hook composes into the left surface, so that one is checked, and only when the hook
  // answers 0.
  const bool matches = ZQK_DD8PreDisplay(0, 0, &pair.device, pair.left, pair.right) == 0 &&
                       FirstWrongSqueezedRow(pair.left->bits, pair.left->pitch, size, 0) == -1;
  DestroyEyePair(pair);
  return matches;
}
