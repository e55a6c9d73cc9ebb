/*
 * Squeezes the first image inside its own surface with one copy a row, then adds the second
 * image's rows. The order of the rows keeps each source row intact until it has been read.
 */
#include "compose/copy_rows_in_place.h"

InPlaceCopyResult CopyRowsInPlace(PlatformDevice* device, PlatformSurface* first,
                                  PlatformSurface* second, const FrameRows& rows,
                                  ComposeReport* report) {
  // Every copy before the first one within the surface is one within the
  // surface too, so a refusal while nothing is done leaves the frame as it was.
  bool copied = false;
  const auto settle = [&copied](int32_t status) {
    if (status == PLATFORM_D3D_OK) {
      copied = true;
      return IN_PLACE_DONE;
    }
    return copied ? IN_PLACE_REFUSED_LATER : IN_PLACE_REFUSED_FIRST;
  };
  // Runs from the crossover towards the top, for rows that read from above themselves: if row 6
  // reads row 4 and row 4 reads row 0, row 6 must go first. Counting one past the row lets the
  // unsigned loop stop at 0.
  for (uint32_t r = rows.crossover; r > rows.firstStart; --r) {
    const InPlaceCopyResult result = settle(
        CopyImageRow(device, first, rows.frame, rows.map[r - 1], first, rows.frame, r - 1, report));
    if (result != IN_PLACE_DONE) return result;
  }
  for (uint32_t r = rows.crossover; r < rows.firstEnd; ++r) {
    const InPlaceCopyResult result =
        settle(CopyImageRow(device, first, rows.frame, rows.map[r], first, rows.frame, r, report));
    if (result != IN_PLACE_DONE) return result;
  }
  // These rows are read after the first image has moved, so within one surface the two rectangles
  // must not overlap.
  for (uint32_t r = rows.secondStart; r < rows.secondEnd; ++r) {
    const int32_t status =
        CopyImageRow(device, second, rows.second, rows.map[r], first, rows.frame, r, report);
    if (second != first) {
      if (status != PLATFORM_D3D_OK) return IN_PLACE_SECOND_REFUSED;
      continue;
    }
    const InPlaceCopyResult result = settle(status);
    if (result != IN_PLACE_DONE) return result;
  }
  return IN_PLACE_DONE;
}
