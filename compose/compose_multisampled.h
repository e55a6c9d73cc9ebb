// The frame composed where either eye is a multisampled surface. Copying
// one row out of a multisampled surface costs a resolve of it on most
// runtimes, copies into one from a plain surface do not arrive on some, and
// writes under its lock reach only some samples on others: here every
// multisampled surface is read by one whole copy and written by one copy
// from another multisampled surface of its type, and never locked.
#pragma once

#include <cstdint>

#include "compose/bands.h"
#include "compose/frame_rows.h"
#include "platform/platform.h"

// True for a surface of more than one sample a pixel.
bool IsMultisampled(const SurfaceDesc& desc);

// Makes a plain render target of the size and format of `surface`, a
// multisampled surface described by `desc`, and resolves all of `surface`
// into it with one copy. False, with `*resolved` null and nothing to
// release, when the device makes no such target or refuses the copy (noted
// in `report`).
bool ResolveIntoRenderTarget(PlatformDevice* device, PlatformSurface* surface,
                             const SurfaceDesc& desc, PlatformSurface** resolved,
                             ComposeReport* report);

// Composes the frame of a multisampled first surface that has image rows
// (ComposeMultisampledInPlace being the way tried before): each image's
// rows written through the chunks of WriteImageThroughChunks, from a plain
// render target that `first` (and a multisampled `second`) is resolved into
// with one copy, or from a plain `second` as it is. A first image the
// runtime moves within `first` is moved there instead. A multisampled
// `second` of the first surface's size and type is resolved into the first
// image's target once the first image's rows are copied, so that one target
// serves both. The bands are painted last, as PaintMultisampledBands paints
// them. Nothing outside the frame changes, and every temporary is released
// before returning.
//
// RESULT_OK when the frame is written; RESULT_BAD_CALL, with `first`
// unchanged, when a temporary cannot be made (a multisample type the device
// makes no target of, say) or the device refuses the first copy into it;
// RESULT_BAD_CALL too, with the frame broken, when the runtime refuses a
// copy after taking earlier ones into `first`; RESULT_LOCK_FAILED when the
// image rows are written but the bands could not be painted. `report` takes
// the way and the refusals.
int32_t ComposeThroughMultisampledTargets(PlatformDevice* device, PlatformSurface* first,
                                          const SurfaceDesc& firstDesc, PlatformSurface* second,
                                          const SurfaceDesc& secondDesc, const FrameRows& rows,
                                          const FrameBands& bands, ComposeReport* report);
