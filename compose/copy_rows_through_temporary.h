// The frame's rows written through a temporary image surface, for first
// surfaces that neither copy within themselves nor lock, and for one surface
// holding both eyes in overlapping rectangles. The temporary surface lives
// for one call only, so nothing is left to release before a device Reset.
#pragma once

#include <cstdint>

#include "compose/frame_rows.h"
#include "platform/platform.h"

// The first image squeezed into a temporary surface of its own rows with a
// few CopyRects calls of many rectangles each, written back with one call;
// then the second image's rows from `second`. When `second` is `first`, or
// the runtime refuses any of these calls before the write-back, the frame
// goes through CopyRowsThroughTemporary instead.
//
// Returns RESULT_OK, or RESULT_BAD_CALL as CopyRowsThroughTemporary does.
int32_t ComposeThroughTemporary(PlatformDevice* device, PlatformSurface* first,
                                const SurfaceDesc& firstDesc, PlatformSurface* second,
                                const FrameRows& rows);

// Reads all of `first` back into an image surface of `firstDesc`'s size and
// format with one whole-surface copy (the readback form every runtime
// takes), then writes every frame row from it, one CopyRects call a row: the
// second image's too when `second` is `first`, else from `second`. The
// second image is so read as it was before the call, even where its
// rectangle overlaps the frame.
//
// Returns RESULT_OK; or RESULT_BAD_CALL, with `first` unchanged, when the
// temporary surface cannot be created or read back, or with the frame broken
// when a row copy is refused.
int32_t CopyRowsThroughTemporary(PlatformDevice* device, PlatformSurface* first,
                                 const SurfaceDesc& firstDesc, PlatformSurface* second,
                                 const FrameRows& rows);
