// The black bands of the over/under frame.
#pragma once

#include <cstdint>

#include "compose/layout.h"
#include "platform/platform.h"

// Paints the top, middle and bottom bands of the frame `frame` of `surface`
// black, each only when it has rows. Returns the bottom band's fill result,
// or RESULT_OK when there is no bottom band; a top or middle band that cannot
// be painted keeps its rows and does not change the result.
int32_t PaintBlackBands(PlatformSurface* surface, const Rect& frame, const OverUnderLayout& layout,
                        uint32_t topBlackLines, uint32_t midBlackLines, uint32_t bottomBlackLines);
