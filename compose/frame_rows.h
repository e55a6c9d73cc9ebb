// Which rows of the frame each image fills, and the row copies every way of
// composing shares.
#pragma once

#include <cstdint>

#include "compose/compose_report.h"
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

// Columns of the frame.
uint32_t FrameWidth(const FrameRows& rows);

// True when the second rectangle shares a pixel with the frame (which
// matters only when both lie in one surface).
bool SecondOverlapsFrame(const FrameRows& rows);

// Copies image row `sourceRow` of `sourceRect` in `source` to frame row
// `frameRow` of `frame` in `destination` with one CopyRects call. Returns the
// runtime's status, a refusal noted in `report`.
int32_t CopyImageRow(PlatformDevice* device, PlatformSurface* source, const Rect& sourceRect,
                     uint32_t sourceRow, PlatformSurface* destination, const Rect& frame,
                     uint32_t frameRow, ComposeReport* report);

// Writes frame rows `start` .. `end` - 1 of `first`, each from its mapped
// row of `sourceRect` in `source`, one CopyRects call a row. True when the
// runtime took every call; it stops at the first refusal. Refusals here and
// below are noted in `report`.
bool CopyMappedRows(PlatformDevice* device, PlatformSurface* source, const Rect& sourceRect,
                    PlatformSurface* first, const FrameRows& rows, uint32_t start, uint32_t end,
                    ComposeReport* report);

// Writes frame rows `start` .. `end` - 1 of `first` from `count` = end -
// start rows of `source` that hold them in order from row `sourceTop`,
// column 0, with one CopyRects call. True when the runtime took it, or when
// there is no row.
bool CopyGatheredRows(PlatformDevice* device, PlatformSurface* source, uint32_t sourceTop,
                      PlatformSurface* first, const FrameRows& rows, uint32_t start, uint32_t end,
                      ComposeReport* report);

// What one way of composing came to.
enum CompositionOutcome : int32_t {
  COMPOSED = 0,        // every image row written
  NOT_THIS_WAY = 1,    // the surfaces or the runtime do not allow this way; nothing written
  COMPOSE_FAILED = 2,  // the rows cannot be written: RESULT_BAD_CALL, nothing else to try
};
