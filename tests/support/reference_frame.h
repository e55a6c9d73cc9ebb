// An out-of-place model of the composed frame, computed from copies of both
// surfaces taken before the call. It shares no code with the composer: the
// source row of every image row is worked out here from the layout alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types.h"

// A snapshot of a surface's memory, row 0 first, `pitch` bytes a row.
struct SurfaceImage {
  std::vector<uint8_t> bytes;
  int32_t pitch;
  uint32_t bytesPerPixel;
};

// Tightly packed rows of hashed bytes for a `width` x `height` picture of
// `bytesPerPixel`-byte pixels: no row or column of it looks like another,
// so a row copied from the wrong place shows.
SurfaceImage HashedImage(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t seed);

struct FrameSettings {
  uint32_t leftOnTop;
  uint32_t top;
  uint32_t middle;
  uint32_t bottom;
};

// Image row i (0-based) of a half of `rows` rows in a frame of `height` rows
// takes source row floor(i x height / rows).
uint32_t ReferenceSourceRow(uint32_t i, uint32_t rows, uint32_t height);

// The first surface as it must look after composing the frame `firstRect` of
// `first` with the second image from `secondRect` of `second`. Band rows are
// zero bytes when `bandsPainted` (black in every paintable format), else kept.
// Everything outside the frame, row padding included, is kept.
SurfaceImage ReferenceOverUnder(const SurfaceImage& first, const Rect& firstRect,
                                const SurfaceImage& second, const Rect& secondRect,
                                const FrameSettings& settings, bool bandsPainted);
