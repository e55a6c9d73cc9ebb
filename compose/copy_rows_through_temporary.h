// The frame's rows written from a temporary copy of the first surface, for
// surfaces that neither copy within themselves nor lock, and for one surface
// holding both eyes in overlapping rectangles.
#pragma once

#include <cstdint>

#include "compose/frame_rows.h"
#include "platform/platform.h"

// Creates an image surface of `firstDesc`'s size and format and reads all of
// `first` back into it with one whole-surface copy. Then moves the first
// image's rows inside that copy under its lock (the second image's too when
// `second` is `first`) and writes the copy back with one whole-surface copy;
// the second image's rows then come from `second`, one CopyRects call a row.
// Where the copy cannot be rearranged so (a format without a known pixel
// size, a copy that does not lock), every frame row is written from it
// instead, one CopyRects call a row. The temporary surface is released
// before returning.
//
// Returns RESULT_OK; or RESULT_BAD_CALL, with `first` unchanged, when the
// temporary surface cannot be created, read back or written back, or with the
// frame broken when a row copy from it is refused.
int32_t ComposeThroughTemporary(PlatformDevice* device, PlatformSurface* first,
                                const SurfaceDesc& firstDesc, PlatformSurface* second,
                                const FrameRows& rows);

// Reads all of `first` back into a temporary surface as above and writes
// every row of the frame from it, the second image's from it too when
// `second` is `first`, else from `second`: the second image is read as it was
// before the call even where its rectangle overlaps the frame. Results as
// above.
int32_t CopyRowsThroughTemporary(PlatformDevice* device, PlatformSurface* first,
                                 const SurfaceDesc& firstDesc, PlatformSurface* second,
                                 const FrameRows& rows);
