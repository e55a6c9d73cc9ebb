// The black bands of a frame in a multisampled first surface, painted
// without a lock: cleared by the device, or copied from black rows of the
// surface's multisample type where the device refuses the clear.
#pragma once

#include <cstdint>

#include "compose/bands.h"
#include "platform/platform.h"

// Paints the bands of the frame `frame` of `first`, described by
// `firstDesc`, black: all of them with one clear by the device; where it
// refuses, by copies from a black lockable multisampled target of the first
// surface's type, the frame's width and the tallest band's height, made
// through an image surface and a plain render target (a copy from either
// into a multisampled target arrives everywhere only when that one was made
// lockable), and released before returning. True when every band is black
// or there is none; false when the black cannot be made or copied, with
// the bands' rows as they were or only some of them black. Refusals are
// noted in `report`.
bool PaintMultisampledBands(PlatformDevice* device, PlatformSurface* first,
                            const SurfaceDesc& firstDesc, const Rect& frame,
                            const FrameBands& bands, ComposeReport* report);
