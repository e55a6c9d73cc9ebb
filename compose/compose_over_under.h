// Composes the over/under frame in place in the first surface.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Rewrites the frame `firstRect` of `first` (the left-eye image) into both
// eyes squeezed to about half height, one above the other, with black bands
// of `topBlackLines`, `midBlackLines` and `bottomBlackLines` rows; the
// right-eye image is read from `secondRect` of `second`. `leftOnTop` not 0
// puts the left eye in the upper half. Image row r of the frame goes to
// surface row firstRect.top + r from column firstRect.left; nothing outside
// `firstRect` changes.
//
// The rows are written by the first of the ways PlanCompositionWays
// (compose/composition_ways.h) lists for the two surfaces that the surfaces
// and the runtime allow: copies within the first surface where the runtime
// takes them; for a first surface in the device's memory, the frame
// gathered in a render target and copied back; the processor's locks only
// after those, or for surfaces outside the device's memory; and last a
// temporary system-memory copy of the first surface, released before
// returning. `second` may be `first`: with rectangles that overlap, the
// second image is always read as it was before the call. The bands of a
// surface in the device's memory are cleared or copied from black, and
// locked only where the device does neither.
//
// A multisampled first surface is composed as ComposeThroughMultisampledTargets
// says, bands included (RESULT_BAD_CALL with it unchanged where that cannot
// be done); a multisampled second surface is resolved once, whole, and read
// from there.
//
// Returns RESULT_REJECTED, changing nothing (not even the row map), for a
// missing device, surface or rectangle; an inverted rectangle or one not
// wholly inside its surface; rectangles of different sizes; surfaces of
// different formats; a frame of 0 rows or more than ROW_MAP_CAPACITY rows; or
// bands taller than the frame. Returns RESULT_BAD_CALL when the rows cannot
// be written: with the first surface unchanged when no way of composing is
// left (no lock, and no temporary copy that can be made and read back), or
// when the runtime refuses a copy within the surface after taking earlier
// ones. Otherwise what the bands answer: RESULT_LOCK_FAILED when any band
// could not be painted (its rows kept, the image rows written), else
// RESULT_OK, or RESULT_BAD_CALL for a bottom band in a format the fill
// cannot paint. ComposeOverUnderReporting (compose/compose_report.h) does
// the same and tells the way the rows took and the last refusal.
int32_t ComposeOverUnder(PlatformDevice* device, PlatformSurface* first, const Rect* firstRect,
                         PlatformSurface* second, const Rect* secondRect, uint32_t leftOnTop,
                         uint32_t topBlackLines, uint32_t midBlackLines, uint32_t bottomBlackLines);
