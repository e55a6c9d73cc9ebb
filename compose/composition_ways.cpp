#include "compose/composition_ways.h"

namespace {

void Add(CompositionWays* list, CompositionWay way) {
  if (list->count < MAX_COMPOSITION_WAYS) list->ways[list->count++] = way;
}

}  // namespace

CompositionWays PlanCompositionWays(const SurfaceDesc& first, const SurfaceDesc& second,
                                    const FrameShape& shape) {
  CompositionWays list{{}, 0};
  if (!shape.imageRows) {
    Add(&list, WAY_BANDS_ONLY);
    return list;
  }
  const bool inPlace = !shape.copiesWithinRefused && !shape.oneSurfaceOverlaps &&
                       (shape.firstImageRows || shape.oneSurface);
  // A multisampled surface is never locked (its lock is refused, or writes
  // only some samples) and a copy from a plain surface does not reach it
  // everywhere: its frame goes through targets of its own type.
  if (first.multiSampleType != PLATFORM_MULTISAMPLE_NONE) {
    const bool sameType = shape.oneSurface || second.multiSampleType == first.multiSampleType;
    if (inPlace && shape.firstImageRows && sameType) Add(&list, WAY_MULTISAMPLED_IN_PLACE);
    Add(&list, WAY_DRAWN);
    Add(&list, WAY_THROUGH_MULTISAMPLED_TARGET);
    return list;
  }
  // In place: one copy a row within the first surface, the cheapest way
  // wherever the runtime takes such copies.
  if (inPlace) Add(&list, WAY_IN_PLACE);
  // A lock of a surface the device drew into waits for all the device's
  // queued work (the frame's drawing, the last Present) and then for the
  // pixels to cross to the processor: there the processor's ways come after
  // the one that keeps every pixel on the device.
  // A draw writes the whole frame with a handful of calls; the copies on the
  // device take one a row.
  if (first.pool == PLATFORM_POOL_DEFAULT) {
    if ((first.usage & PLATFORM_USAGE_RENDERTARGET) != 0) Add(&list, WAY_DRAWN);
    Add(&list, WAY_ON_DEVICE);
  }
  Add(&list, WAY_UNDER_LOCK);
  Add(&list, WAY_THROUGH_SYSTEM_MEMORY);
  return list;
}
