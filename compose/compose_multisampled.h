// The frame composed where either eye is a multisampled surface. Copying
// one row out of a multisampled surface costs a resolve of it on most
// runtimes, copies into one from a plain surface do not arrive on some, and
// writes under its lock reach only some samples on others: here every
// multisampled surface is read by one whole copy and written by one copy
// from another multisampled surface of its type, and never locked.
#pragma once

#include <cstdint>

#include "compose/frame_rows.h"
#include "compose/layout.h"
#include "platform/platform.h"

// True for a surface of more than one sample a pixel.
bool IsMultisampled(const SurfaceDesc& desc);

// Makes a plain render target of the size and format of `surface`, a
// multisampled surface described by `desc`, and resolves all of `surface`
// into it with one copy. False, with `*resolved` null and nothing to
// release, when the device makes no such target or refuses the copy.
bool ResolveIntoRenderTarget(PlatformDevice* device, PlatformSurface* surface,
                             const SurfaceDesc& desc, PlatformSurface** resolved);

// Composes the frame of a multisampled first surface: in place where
// ComposeMultisampledInPlace can, else both images resolved
// once and their rows copied into a plain render target the frame's size,
// bands cleared black there by the device (or, where it refuses the clear,
// copied from a black system-memory surface), then the
// whole frame copied into a lockable multisampled target of the first
// surface's size and type, and from it into the frame of `first` with one
// copy. Nothing else of `first` changes, and every temporary is released
// before returning. RESULT_OK when the frame is written; RESULT_BAD_CALL,
// with `first` unchanged, when a temporary cannot be made (a multisample
// type the device makes no target of, say), the bands' black cannot be
// painted in the format, or the device refuses a copy; RESULT_BAD_CALL too
// when the runtime refuses an in-place copy after taking earlier ones, and
// RESULT_LOCK_FAILED when the frame was composed in place but its bands
// could not be painted.
int32_t ComposeIntoMultisampled(PlatformDevice* device, PlatformSurface* first,
                                const SurfaceDesc& firstDesc, PlatformSurface* second,
                                const SurfaceDesc& secondDesc, const FrameRows& rows,
                                const OverUnderLayout& layout, uint32_t topBlackLines,
                                uint32_t midBlackLines, uint32_t bottomBlackLines);
