// Small helpers for tests on the software host: surfaces filled with a
// pattern that tells every byte apart, and snapshots of their memory.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/software/software_host.h"
#include "tests/support/reference_frame.h"

// Fills every byte of the surface's memory, row padding included, from a
// hash of (seed, offset), so no two rows of one surface are alike.
void FillPattern(PlatformSurface* surface, uint32_t seed);

// A copy of the surface's memory from row 0 to the end of the last row.
SurfaceImage Snapshot(PlatformSurface* surface);

// True when the surface's memory equals the snapshot byte for byte.
bool SameBytes(PlatformSurface* surface, const SurfaceImage& image);

// Index of the first row (counted from row 0 of the surface) whose bytes,
// padding included, differ; -1 when none does.
int64_t FirstDifferentRow(PlatformSurface* surface, const SurfaceImage& image);
