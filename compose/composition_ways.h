// Which ways a frame may be composed, in the order they are tried: the whole
// choice, made once from what the surfaces are and what the runtime showed.
#pragma once

#include <cstdint>

#include "compose/compose_report.h"
#include "platform/platform.h"

// What of the frame itself decides the ways, beyond the surfaces' kinds.
struct FrameShape {
  bool imageRows;            // the frame has columns and at least one image row to write
  bool firstImageRows;       // the first image has rows (an in-place frame starts with them)
  bool oneSurfaceOverlaps;   // both eyes lie in overlapping rectangles of one surface
  bool copiesWithinRefused;  // the runtime refused a copy within one surface this frame
};

// At most this many ways are tried for one frame.
constexpr uint32_t MAX_COMPOSITION_WAYS = 4;

struct CompositionWays {
  CompositionWay ways[MAX_COMPOSITION_WAYS];
  uint32_t count;
};

// The ways for a frame whose first surface is described by `first` and
// whose second image is read from a surface described by `second` (for a
// multisampled second eye over a plain first one, the plain render target
// it is resolved into), in the order the composer tries them:
// - no image row: bands-only;
// - a multisampled first surface: multisampled-in-place, then
//   through-multisampled-target (which moves the first image in place
//   itself where the runtime allows);
// - a first or second surface in the device's memory: in-place, then
//   on-device, then under-lock, then through-system-memory. A lock of such a
//   surface, or a readback of it, waits until the device has drawn it; the
//   copies of the first two ways queue behind the drawing instead;
// - otherwise (both in system memory or the managed pool): in-place,
//   under-lock, through-system-memory.
// In-place is left out where the first image has no rows (no copy within
// the surface would show that the runtime takes them), where one surface
// holds both eyes overlapping, and once the runtime refused such a copy;
// on-device wherever the first surface is not in the device's memory.
CompositionWays PlanCompositionWays(const SurfaceDesc& first, const SurfaceDesc& second,
                                    const FrameShape& shape);
