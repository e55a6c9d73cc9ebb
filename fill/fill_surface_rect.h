// Solid rectangle fill: paints one colour straight into a locked surface.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Paints columns x0 .. x1 - 1 of rows y0 .. y1 - 1 of `surface` with `colour`
// (0x00BBGGRR). Coordinates are the whole surface's; writing stops at the
// surface's width and height, and a start at or past an edge writes nothing.
// Returns RESULT_OK, RESULT_BAD_CALL (no surface, or a format without depth,
// or an 8-bit format other than R3G3B2 and P8; the surface is not locked) or
// RESULT_LOCK_FAILED (nothing written). P8 locks and writes nothing.
int32_t FillSurfaceRect(PlatformSurface* surface, ColorRef colour, uint32_t x0, uint32_t y0,
                        uint32_t x1, uint32_t y1);

// FillSurfaceRect, telling in `*lockStatus` what SurfaceLock answered when
// it refused (RESULT_LOCK_FAILED); left as it was for any other answer.
int32_t FillSurfaceRectTellingLock(PlatformSurface* surface, ColorRef colour, uint32_t x0,
                                   uint32_t y0, uint32_t x1, uint32_t y1, int32_t* lockStatus);

// The pixel the fill writes: its value and its byte width, 0 for a format
// the fill takes but writes nothing in (P8, A8P8).
struct FillPixel {
  uint32_t value;
  uint32_t byteWidth;
};

// The pixel FillSurfaceRect writes for `colour` in `format`: RESULT_OK with
// `pixel` set, or RESULT_BAD_CALL, `pixel` unchanged, for a format it
// refuses.
int32_t PrepareFillPixel(uint32_t format, ColorRef colour, FillPixel* pixel);

// The writing part of FillSurfaceRect, for a surface of `width` x `height`
// the caller holds locked as `locked`: the same rectangle, clipped the same
// way, with `pixel` from PrepareFillPixel.
void FillLockedRect(const LockedRect& locked, uint32_t width, uint32_t height,
                    const FillPixel& pixel, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
