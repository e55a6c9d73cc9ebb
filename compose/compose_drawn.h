// The frame drawn by the device: each eye copied whole into a texture,
// then drawn into the first surface as point-sampled quads, a handful of
// calls whatever the frame's height.
#pragma once

#include <cstdint>

#include "compose/bands.h"
#include "compose/frame_rows.h"
#include "platform/platform.h"

// Draws the frame into `first`, a render target in the device's memory:
// the first surface is copied whole into a render-target texture of its
// size (for a multisampled one that copy is the resolve), and so is
// `second` unless it is `first` or a texture level the device samples where
// it is. Both images are then drawn by one DeviceDrawRowRuns, which clears
// the bands too where the fill knows the format's black (`*bandsPainted`
// tells). A multisampled `first` is drawn into straight only where the
// device was seen to draw every sample (DeviceDrawsIntoMultisampledExactly);
// elsewhere the frame is drawn into a plain render-target texture of its
// size, holding what `first` held, and that is copied whole into `first`.
// Everything made is released before returning.
//
// NOT_THIS_WAY, with nothing written, when `first` is no render target in
// the device's memory, the device is a pure one, the format is a palette's,
// a managed `second` is not sampled where it is (a copy out of the managed
// pool into the device's memory is one a runtime faults on), or the device
// refuses a texture, a copy or the draw before writing `first`;
// COMPOSE_FAILED when the draw was refused after writing part of `first`.
CompositionOutcome ComposeDrawn(PlatformDevice* device, PlatformSurface* first,
                                const SurfaceDesc& firstDesc, PlatformSurface* second,
                                const SurfaceDesc& secondDesc, const FrameRows& rows,
                                const FrameBands& bands, bool* bandsPainted, ComposeReport* report);
