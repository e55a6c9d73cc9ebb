// Which rows of the frame each image fills, and the one row copy every way
// of composing shares.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The rows of one composition, in rows from the top of the frame. The first
// image fills firstStart .. firstEnd - 1, the second secondStart ..
// secondEnd - 1; rows of the first image below `crossover` read from rows at
// or below themselves, rows from `crossover` on from rows above themselves.
struct FrameRows {
  const uint32_t* map;  // source row of every frame row, counted from the image's top
  Rect frame;           // the first rectangle: where the frame is written
  Rect second;          // the second rectangle: where the second image is read
  uint32_t firstStart;
  uint32_t crossover;
  uint32_t firstEnd;
  uint32_t secondStart;
  uint32_t secondEnd;
};

// Copies image row `sourceRow` of `sourceRect` in `source` to frame row
// `frameRow` of `frame` in `destination` with one CopyRects call. Returns the
// runtime's status.
int32_t CopyImageRow(PlatformDevice* device, PlatformSurface* source, const Rect& sourceRect,
                     uint32_t sourceRow, PlatformSurface* destination, const Rect& frame,
                     uint32_t frameRow);

// Copies the second image's rows from `second` into the frame of `first`,
// one CopyRects call a row, for surfaces that are not the same. Their status
// is not examined: a copy between two surfaces is one every runtime takes.
void CopySecondImageRows(PlatformDevice* device, PlatformSurface* first, PlatformSurface* second,
                         const FrameRows& rows);
