// The frame composed in place in a multisampled first surface, for a
// runtime that carries out copies within one multisampled surface (where
// such copies cost little, unlike a resolve a row): the image rows moved by
// the same in-place copies as on a plain surface, and the bands painted
// black as PaintMultisampledBands paints them, never under a lock.
#pragma once

#include <cstdint>

#include "compose/bands.h"
#include "compose/frame_rows.h"
#include "platform/platform.h"

// Composes the frame of `first` in place when `second` is `first` or a
// multisampled surface of the same type, the eyes do not overlap, the frame
// has first-image rows, and the runtime takes the first copy within
// `first`.
//
// NOT_THIS_WAY, with nothing written, when the surfaces are not of that
// kind or the runtime refuses the first copy within `first`; COMPOSE_FAILED
// when a later copy is refused (the frame broken); otherwise COMPOSED, with
// `*bandsResult` RESULT_OK when the bands are painted and
// RESULT_LOCK_FAILED when they keep their rows (the clear refused and no
// black could be made or copied). `report` takes the refusals, and the way
// unless NOT_THIS_WAY.
CompositionOutcome ComposeMultisampledInPlace(PlatformDevice* device, PlatformSurface* first,
                                              const SurfaceDesc& firstDesc, PlatformSurface* second,
                                              const SurfaceDesc& secondDesc, const FrameRows& rows,
                                              const FrameBands& bands, int32_t* bandsResult,
                                              ComposeReport* report);
