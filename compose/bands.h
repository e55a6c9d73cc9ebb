// The black bands of the over/under frame.
#pragma once

#include <cstdint>

#include "compose/compose_report.h"
#include "compose/layout.h"
#include "platform/platform.h"

// Where the three bands lie, in rows from the top of the frame; a band of 0
// rows is not painted.
struct FrameBands {
  uint32_t topRows;
  uint32_t middleStart;
  uint32_t middleRows;
  uint32_t bottomStart;
  uint32_t bottomRows;
};

FrameBands PlanFrameBands(const OverUnderLayout& layout, uint32_t topBlackLines,
                          uint32_t midBlackLines, uint32_t bottomBlackLines);

// The bands with rows of the frame `frame`, top to bottom, as rectangles of
// its surface in `rects`; returns how many.
uint32_t BandRects(const Rect& frame, const FrameBands& bands, Rect rects[3]);

// A black system-memory image surface of `width` x `rows` in `format`, for
// the bands to be copied from, in `*black`; the caller releases it. False,
// with `*black` null, when the fill writes no black in the format or the
// device makes no such surface (noted in `report`, as every refusal below).
bool MakeBlackSurface(PlatformDevice* device, uint32_t format, uint32_t width, uint32_t rows,
                      PlatformSurface** black, ComposeReport* report);

// What a frame's bands answer: RESULT_LOCK_FAILED when any band with rows
// was not painted (its rows keep what they held); otherwise the bottom
// band's fill result (RESULT_BAD_CALL for a format the fill cannot paint),
// or RESULT_OK when there is no bottom band.

// Paints the bands of the frame `frame` of a surface of `desc` that the
// caller holds locked as `locked`: no lock of their own.
int32_t PaintBlackBandsUnderLock(const LockedRect& locked, const SurfaceDesc& desc,
                                 const Rect& frame, const FrameBands& bands, ComposeReport* report);

// How PaintBlackBands reaches the surface.
enum BandLocking : int32_t {
  BANDS_LOCK_EACH = 0,  // one fill a band, each through a lock of its own first
  BANDS_LOCK_ONCE = 1,  // every band under one lock
  BANDS_NO_LOCK = 2,    // the composition found that the surface does not lock: none is tried
  BANDS_LOCK_LAST = 3,  // a surface in the device's memory: a band is locked only where the
                        // device neither clears it nor copies black into it
};

// Paints the bands of the frame `frame` of `surface` (described by `desc`)
// black, each only when it has rows, through the locks `locking` names.
// Where no lock is tried first or the one lock is refused, the bands of a
// render target are cleared by the device, all with one Clear (no new
// surface: on DXVK a new system-memory surface costs milliseconds, on
// d3d8to9 each copy from one into a render target does). Otherwise, and
// where the device refuses the clear, each band not painted under a lock is
// copied from a black system-memory surface, made at most once a call, the
// frame's width and the tallest band's height, and released before
// returning; with BANDS_LOCK_LAST a band whose copy is refused is then
// filled under a lock.
int32_t PaintBlackBands(PlatformDevice* device, PlatformSurface* surface, const SurfaceDesc& desc,
                        const Rect& frame, const FrameBands& bands, BandLocking locking,
                        ComposeReport* report);
