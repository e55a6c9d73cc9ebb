// The frame written from a system-memory copy of the whole first surface:
// the way left when the first surface neither copies within itself, nor
// locks, nor can be composed through a render target.
#pragma once

#include <cstdint>

#include "compose/frame_rows.h"

// Reads all of `first` back into an image surface of its size and format
// with one whole-surface copy (the readback every runtime does right), then
// writes every first-image row from it, one copy a row; the second image's
// rows come from the same copy when `second` is `first`, else by the copies
// PrepareSecondImageCopy picks. The second image is so read as it was
// before the call, even where its rectangle overlaps the frame.
//
// COMPOSED; or COMPOSE_FAILED, with `first` unchanged when nothing could be
// read, or with the frame broken when a row copy is refused. Refusals are
// noted in `report`.
CompositionOutcome ComposeThroughSystemMemory(PlatformDevice* device, PlatformSurface* first,
                                              const SurfaceDesc& firstDesc, PlatformSurface* second,
                                              const SurfaceDesc& secondDesc, const FrameRows& rows,
                                              ComposeReport* report);
