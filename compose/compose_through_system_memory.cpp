/*
 * Composes the frame in two phases: first everything needed is read into surfaces apart from the
 * first one, then the rows are written back from there. A failed step skips the steps after it,
 * and both outcomes run through the same releases.
 */
#include "compose/compose_through_system_memory.h"

#include "compose/reported_calls.h"
#include "compose/second_image_copy.h"

CompositionOutcome ComposeThroughSystemMemory(PlatformDevice* device, PlatformSurface* first,
                                              const SurfaceDesc& firstDesc, PlatformSurface* second,
                                              const SurfaceDesc& secondDesc, const FrameRows& rows,
                                              ComposeReport* report) {
  PlatformSurface* whole = nullptr;
  if (ReportedCreateImageSurface(report, device, firstDesc.format, firstDesc.width,
                                 firstDesc.height, &whole) != PLATFORM_D3D_OK) {
    // Nothing has been written and nothing is held yet, so there is nothing to release.
    return COMPOSE_FAILED;
  }
  const bool oneSurface = second == first;
  SecondImageCopy copy{};
  // Both sources must be ready before the first row is written; a refusal here leaves the frame
  // intact.
  bool done = ReportedCopySurface(report, device, first, whole) == PLATFORM_D3D_OK &&
              (oneSurface ||
               PrepareSecondImageCopy(device, firstDesc, second, secondDesc, rows, &copy, report));
  // Every row now reads from a surface the copies do not write, so the order
  // of the rows no longer matters.
  if (done) {
    done = CopyMappedRows(device, whole, rows.frame, first, rows, rows.firstStart, rows.firstEnd,
                          report) &&
           (oneSurface ? CopyMappedRows(device, whole, rows.second, first, rows, rows.secondStart,
                                        rows.secondEnd, report)
                       : WriteSecondImageCopy(device, first, rows, copy, report));
  }
  // Also runs when the copy was never prepared and is still value-initialized.
  ReleaseSecondImageCopy(&copy, report);
  ReportedRelease(report, whole);
  return done ? COMPOSED : COMPOSE_FAILED;
}
