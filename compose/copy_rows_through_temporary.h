// The frame's rows written from a temporary copy of the first surface, for
// surfaces that neither copy within themselves nor lock, and for one surface
// holding both eyes in overlapping rectangles.
#pragma once

#include <cstdint>

#include "compose/frame_rows.h"
#include "platform/platform.h"

// Creates an image surface of `firstDesc`'s size and format, reads all of
// `first` back into it with one whole-surface copy, then writes every row of
// the first image from it, and every row of the second image from it too when
// `second` is `first`, else from `second`; one CopyRects call a row. The
// temporary surface is released before returning.
//
// Returns RESULT_OK; or RESULT_BAD_CALL, with `first` unchanged, when the
// temporary surface cannot be created or read back, or with the frame broken
// when a row copy is refused.
int32_t CopyRowsThroughTemporary(PlatformDevice* device, PlatformSurface* first,
                                 const SurfaceDesc& firstDesc, PlatformSurface* second,
                                 const FrameRows& rows);
