// The frame composed by the processor, under the lock of the first surface,
// for runtimes that refuse a copy within one surface.
#pragma once

#include <cstdint>

#include "compose/bands.h"
#include "compose/frame_rows.h"

// Locks `first` and moves the first image's rows inside it. The second image
// is copied under the same lock from wherever the processor can read it: a
// second surface outside the default pool under its own lock, or beside the
// frame in `first`, or out of a system-memory surface it was first read
// into (a default-pool second surface, read back whole for a first surface
// outside the default pool, and locked itself only where that readback is
// refused; or, when `second` is `first` and the rectangles overlap, the
// image's rows as they were before the first image moved). Otherwise (a
// default-pool first surface, and a second surface in the default pool or
// one that does not lock) it is copied by the device after the unlock. `bytesPerPixel` is the
// format's storage size. The bands are painted last under the same lock,
// so that the frame costs one lock of each surface; their result goes to
// `*bandsResult`.
//
// NOT_THIS_WAY, having changed nothing, when `first` does not lock;
// COMPOSE_FAILED when the second image cannot be read (with `first`
// unchanged) or a copy of it is refused (with the frame broken). Refusals,
// the bands' included, are noted in `report`.
CompositionOutcome ComposeUnderLock(PlatformDevice* device, PlatformSurface* first,
                                    const SurfaceDesc& firstDesc, PlatformSurface* second,
                                    const SurfaceDesc& secondDesc, const FrameRows& rows,
                                    uint32_t bytesPerPixel, const FrameBands& bands,
                                    int32_t* bandsResult, ComposeReport* report);
