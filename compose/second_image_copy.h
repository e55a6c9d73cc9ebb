// The second image written into the first surface by device copies, each
// of a kind that every runtime carries out right.
#pragma once

#include <cstdint>

#include "compose/frame_rows.h"

// Where the copies read the second image from.
struct SecondImageCopy {
  PlatformSurface* source;     // the second surface, or `temporary`
  Rect rect;                   // the image's rectangle in `source`, when not gathered
  bool gathered;               // `source` holds the frame's rows in order from row 0: one copy
  PlatformSurface* temporary;  // made for this frame, or null
};

// Picks the source of the second image for a first surface `first`
// described by `firstDesc`, from `second` (not `first`): the second surface
// itself, whose rows a copy into the default pool reads right from the
// default pool or system memory; a managed surface read under its lock into
// a system-memory surface of the image's rows (a copy out of a managed
// surface into the default pool is one a runtime faults on); or a default-
// pool surface read back whole into system memory for a first surface
// outside the default pool (a rectangle read back lands wrong on some
// runtimes). Nothing of `first` is written. False, with nothing left to
// release, when the source cannot be made. Refusals are noted in `report`.
bool PrepareSecondImageCopy(PlatformDevice* device, const SurfaceDesc& firstDesc,
                            PlatformSurface* second, const SurfaceDesc& secondDesc,
                            const FrameRows& rows, SecondImageCopy* copy, ComposeReport* report);

// Writes the second image's rows from the prepared source. True when the
// runtime took every copy.
bool WriteSecondImageCopy(PlatformDevice* device, PlatformSurface* first, const FrameRows& rows,
                          const SecondImageCopy& copy, ComposeReport* report);

// Releases what PrepareSecondImageCopy made.
void ReleaseSecondImageCopy(SecondImageCopy* copy, ComposeReport* report);
