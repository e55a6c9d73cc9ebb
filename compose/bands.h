// The black bands of the over/under frame.
#pragma once

#include <cstdint>

#include "compose/layout.h"
#include "platform/platform.h"

// Paints the top, middle and bottom bands of the frame `frame` of `surface`
// black, each only when it has rows: through a lock of the surface, or,
// where it does not lock, by copies from a black system-memory surface made
// for the call (one band a copy, released before returning). Returns the
// bottom band's result, or RESULT_OK when there is no bottom band: the
// fill's RESULT_BAD_CALL for a format it cannot paint, RESULT_LOCK_FAILED
// when neither way paints the band. A top or middle band that cannot be
// painted keeps its rows and does not change the result.
int32_t PaintBlackBands(PlatformDevice* device, PlatformSurface* surface, const Rect& frame,
                        const OverUnderLayout& layout, uint32_t topBlackLines,
                        uint32_t midBlackLines, uint32_t bottomBlackLines);
