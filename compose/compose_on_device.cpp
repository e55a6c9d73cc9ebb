/*
 * Stages the frame in a temporary render target so that every first-surface row is read before any
 * is overwritten. GatherRows fills the target row by row, and ComposeOnDevice then writes it back
 * in blocks. The outcome tells the caller whether another way may still be tried, which holds only
 * while the first surface is unwritten.
 */
#include "compose/compose_on_device.h"

#include "compose/reported_calls.h"
#include "compose/second_image_copy.h"

namespace {

// Copies the mapped source rows of frame rows `start` .. `end` - 1 out of
// `sourceRect` in `first` into rows `into` .. of `gathered`, one row a copy.
bool GatherRows(PlatformDevice* device, PlatformSurface* first, const Rect& sourceRect,
                PlatformSurface* gathered, const FrameRows& rows, uint32_t start, uint32_t end,
                uint32_t into, ComposeReport* report) {
  // Row r lands at `into` + (r - start): with `into` 500 and start 560, row 562 goes to target row
  // 502.
  const Rect top{0, static_cast<int32_t>(into), 0, 0};
  for (uint32_t r = start; r < end; ++r) {
    if (CopyImageRow(device, first, sourceRect, rows.map[r], gathered, top, r - start, report) !=
        PLATFORM_D3D_OK) {
      return false;
    }
  }
  return true;
}

}  // namespace

CompositionOutcome ComposeOnDevice(PlatformDevice* device, PlatformSurface* first,
                                   const SurfaceDesc& firstDesc, PlatformSurface* second,
                                   const SurfaceDesc& secondDesc, const FrameRows& rows,
                                   ComposeReport* report) {
  if (firstDesc.pool != PLATFORM_POOL_DEFAULT) return NOT_THIS_WAY;
  const bool oneSurface = second == first;
  const uint32_t firstRows = rows.firstEnd - rows.firstStart;
  const uint32_t secondRows = rows.secondEnd - rows.secondStart;
  // With one surface the second image's rows sit below the first's: 500 and 500 rows make a target
  // of 1000, the second starting at row 500.
  const uint32_t gatheredRows = firstRows + (oneSurface ? secondRows : 0);
  PlatformSurface* gathered = nullptr;
  // With no rows to gather, `gathered` stays null and the loops below run zero times.
  if (gatheredRows != 0 &&
      ReportedCreateRenderTarget(report, device, firstDesc.format, FrameWidth(rows), gatheredRows,
                                 &gathered) != PLATFORM_D3D_OK) {
    return NOT_THIS_WAY;
  }
  const bool allGathered =
      GatherRows(device, first, rows.frame, gathered, rows, rows.firstStart, rows.firstEnd, 0,
                 report) &&
      (!oneSurface || GatherRows(device, first, rows.second, gathered, rows, rows.secondStart,
                                 rows.secondEnd, firstRows, report));
  CompositionOutcome outcome = NOT_THIS_WAY;
  SecondImageCopy copy{};
  if (allGathered) {
    // Prepared before the first write, so a failure here leaves `first` unchanged.
    if (!oneSurface &&
        !PrepareSecondImageCopy(device, firstDesc, second, secondDesc, rows, &copy, report)) {
      outcome = COMPOSE_FAILED;
    } else if (CopyGatheredRows(device, gathered, 0, first, rows, rows.firstStart, rows.firstEnd,
                                report)) {
      const bool written = oneSurface ? CopyGatheredRows(device, gathered, firstRows, first, rows,
                                                         rows.secondStart, rows.secondEnd, report)
                                      : WriteSecondImageCopy(device, first, rows, copy, report);
      // The first image's rows are already overwritten, so a refusal now must end the composition.
      outcome = written ? COMPOSED : COMPOSE_FAILED;
    }
  }
  ReleaseSecondImageCopy(&copy, report);
  ReportedRelease(report, gathered);
  return outcome;
}
