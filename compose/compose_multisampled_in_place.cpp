#include "compose/compose_multisampled_in_place.h"

#include "compose/copy_rows_in_place.h"
#include "compose/multisampled_bands.h"

CompositionOutcome ComposeMultisampledInPlace(PlatformDevice* device, PlatformSurface* first,
                                              const SurfaceDesc& firstDesc, PlatformSurface* second,
                                              const SurfaceDesc& secondDesc, const FrameRows& rows,
                                              const FrameBands& bands, int32_t* bandsResult,
                                              ComposeReport* report) {
  // Only a copy within the first surface shows that the runtime takes
  // them, and only a second eye of the same type reaches it by a copy
  // everywhere; overlapping eyes must be read as they were.
  const bool sameType = second == first || secondDesc.multiSampleType == firstDesc.multiSampleType;
  if (!sameType || rows.firstEnd == rows.firstStart || rows.frame.right == rows.frame.left ||
      (second == first && SecondOverlapsFrame(rows))) {
    return NOT_THIS_WAY;
  }
  switch (CopyRowsInPlace(device, first, second, rows, report)) {
    case IN_PLACE_DONE:
      break;
    case IN_PLACE_REFUSED_FIRST:
      return NOT_THIS_WAY;
    case IN_PLACE_REFUSED_LATER:
    case IN_PLACE_SECOND_REFUSED:
      report->way = WAY_MULTISAMPLED_IN_PLACE;
      return COMPOSE_FAILED;
  }
  report->way = WAY_MULTISAMPLED_IN_PLACE;
  *bandsResult = PaintMultisampledBands(device, first, firstDesc, rows.frame, bands, report)
                     ? RESULT_OK
                     : RESULT_LOCK_FAILED;
  return COMPOSED;
}
