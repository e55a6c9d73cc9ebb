// The frame's rows copied in place with the device: the first image moved
// inside its own surface, then the second image copied in.
#pragma once

#include <cstdint>

#include "compose/frame_rows.h"
#include "platform/platform.h"

// What the in-place copies came to.
enum InPlaceCopyResult : int32_t {
  IN_PLACE_DONE = 0,           // every row copied
  IN_PLACE_REFUSED_FIRST = 1,  // the first copy within one surface was refused; nothing written
  IN_PLACE_REFUSED_LATER = 2,  // a later copy within one surface was refused; the frame is broken
  IN_PLACE_SECOND_REFUSED =
      3,  // the first image is in place; a copy from the second surface was refused
};

// Moves the first image's rows downward from the crossover, then upward from
// it, so that no row is read after it has been rewritten, then copies the
// second image's rows from `second`, one CopyRects call a row. The status of
// every copy is examined; the copies stop at the first refusal, noted in
// `report`.
InPlaceCopyResult CopyRowsInPlace(PlatformDevice* device, PlatformSurface* first,
                                  PlatformSurface* second, const FrameRows& rows,
                                  ComposeReport* report);
