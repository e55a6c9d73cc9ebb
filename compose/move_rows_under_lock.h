// The first image moved inside its surface by the processor, under one lock,
// for runtimes that refuse a copy within one surface.
#pragma once

#include <cstdint>

#include "compose/frame_rows.h"
#include "platform/platform.h"

// Locks `first` (whole surface, flags 0) and moves the first image's rows in
// the same order as the in-place copies; when `second` is `first` (the second
// image beside the frame in the same surface) its rows are copied under the
// same lock. Then unlocks. A second image in another surface is left to the
// caller. `bytesPerPixel` is the format's storage size.
//
// Returns false, having changed nothing, when the surface does not lock.
bool MoveRowsUnderLock(PlatformSurface* first, PlatformSurface* second, const FrameRows& rows,
                       uint32_t bytesPerPixel);
