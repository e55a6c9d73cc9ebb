// The frame composed by the device, for a default-pool first surface that
// neither copies within itself nor locks: no pixel leaves the device's
// memory on the way.
#pragma once

#include <cstdint>

#include "compose/frame_rows.h"

// Gathers the first image's rows into a temporary render target of its own
// rows, one row a copy, and writes them back with one copy; then the second
// image's rows, by the copies PrepareSecondImageCopy picks. When `second` is
// `first`, the second image's rows are gathered into the same render target
// before anything is written, and written back with one copy too. The
// render target is released before returning.
//
// NOT_THIS_WAY, having changed nothing, when `first` is not in the default
// pool, or no render target can be made, or the runtime refuses a copy into
// or out of it before the frame is written; COMPOSE_FAILED when the second
// image cannot be read (with `first` unchanged) or a copy of it is refused
// (with the frame broken). Refusals are noted in `report`.
CompositionOutcome ComposeOnDevice(PlatformDevice* device, PlatformSurface* first,
                                   const SurfaceDesc& firstDesc, PlatformSurface* second,
                                   const SurfaceDesc& secondDesc, const FrameRows& rows,
                                   ComposeReport* report);
