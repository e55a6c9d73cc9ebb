// Which ways a frame may be composed, in the order they are tried: the whole
// choice, made once from what the surfaces are and what the runtime showed.
#pragma once

#include <cstdint>

#include "compose/compose_report.h"
#include "platform/platform.h"

// What of the frame itself decides the ways, beyond the surfaces' kinds.
struct FrameShape {
  bool imageRows;            // the frame has columns and at least one image row to write
  bool firstImageRows;       // the first image has rows
  bool oneSurface;           // the second eye lies in the first surface
  bool oneSurfaceOverlaps;   // ... in a rectangle that overlaps the frame
  bool copiesWithinRefused;  // the runtime has refused a copy within one surface
};

// At most this many ways are tried for one frame.
constexpr uint32_t MAX_COMPOSITION_WAYS = 5;

struct CompositionWays {
  CompositionWay ways[MAX_COMPOSITION_WAYS];
  uint32_t count;
};

// The ways for a frame whose first surface is described by `first` and
// whose second image is read from a surface described by `second` (for a
// multisampled second eye over a plain first one, the plain render target
// it is resolved into), in the order the composer tries them:
// - no image row: bands-only;
// - a multisampled first surface: multisampled-in-place, then drawn, then
//   through-multisampled-target (which moves the first image in place
//   itself where the runtime allows);
// - a first surface in the device's memory: in-place, then drawn (a render
//   target only), then on-device, then under-lock, then
//   through-system-memory. A lock of a surface the device has drawn into,
//   or a readback of it, waits until the device has finished all its queued
//   work; the copies and draws of the first ways queue behind that work
//   instead;
// - otherwise: in-place, under-lock, through-system-memory (under-lock
//   reads a second eye in the device's memory back with one copy, and locks
//   it only where that is refused).
// In-place ways are left out once the runtime refused a copy within one
// surface, where one surface holds both eyes overlapping (the second must
// be read as it was), and where no copy within the first surface would come
// first to show that the runtime takes them (no first image rows, the second
// eye elsewhere); multisampled-in-place also where the second eye is of
// another multisample type, which no copy brings in everywhere.
CompositionWays PlanCompositionWays(const SurfaceDesc& first, const SurfaceDesc& second,
                                    const FrameShape& shape);
