// The frame's rows moved by the processor, between surfaces that are locked.
#pragma once

#include <cstdint>

#include "compose/frame_rows.h"

// The pixels of a locked surface.
struct LockedPixels {
  uint8_t* bits;           // first pixel of row 0
  int32_t pitch;           // bytes from one row to the next
  uint32_t bytesPerPixel;  // the format's storage size
};

// Locks `surface`, kept in `pool`, (whole surface, flags 0) for
// `bytesPerPixel`-byte pixels. False, with nothing locked and the refusal
// noted in `report`, when it does not lock.
bool LockPixels(PlatformSurface* surface, uint32_t pool, uint32_t bytesPerPixel,
                LockedPixels* pixels, ComposeReport* report);

// The same for a surface the processor only reads.
bool LockPixelsForReading(PlatformSurface* surface, uint32_t pool, uint32_t bytesPerPixel,
                          LockedPixels* pixels, ComposeReport* report);

// Moves the first image's rows inside the frame of `first`: downward from
// the crossover, then upward from it, so that no row is read after it has
// been rewritten, as the in-place copies do. This and CopyMappedRowsOnCpu
// write the rows of a frame too large for the cache with streaming stores.
void MoveFirstImageRows(const LockedPixels& first, const FrameRows& rows);

// Writes frame rows `start` .. `end` - 1 of `first`, each from its mapped
// row of `sourceRect` in `source` (a surface other than `first`, or a
// rectangle of it the frame does not overlap).
void CopyMappedRowsOnCpu(const LockedPixels& source, const Rect& sourceRect,
                         const LockedPixels& first, const FrameRows& rows, uint32_t start,
                         uint32_t end);

// Writes frame rows `start` .. `end` - 1 of `first` from the rows of `source`
// that hold them in order from row 0, column 0.
void CopyGatheredRowsOnCpu(const LockedPixels& source, const LockedPixels& first,
                           const FrameRows& rows, uint32_t start, uint32_t end);

// Gathers the mapped rows of frame rows `start` .. `end` - 1 out of
// `sourceRect` in `source` into rows 0 .. end - start - 1 of `gathered`,
// from column 0.
void GatherMappedRowsOnCpu(const LockedPixels& source, const Rect& sourceRect,
                           const LockedPixels& gathered, const FrameRows& rows, uint32_t start,
                           uint32_t end);
