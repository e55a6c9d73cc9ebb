/*
 * Brings the second image into the first surface from a source chosen by the two surfaces' pools:
 * the second surface itself, a gathered copy of its rows, or a whole read-back. Callers prepare,
 * write, then release, and the SecondImageCopy filled by the first step tells the others which
 * copy routine to use and what to free. The two helpers fill it only on success and otherwise
 * release the surface they made.
 */
#include "compose/second_image_copy.h"

#include "compose/copy_rows_on_cpu.h"
#include "compose/reported_calls.h"
#include "fill/pixel_format.h"

namespace {

// The second image's rows read under the lock of managed `second` into a
// new system-memory surface, in frame order.
bool GatherManagedImage(PlatformDevice* device, PlatformSurface* second,
                        const SurfaceDesc& secondDesc, const FrameRows& rows, SecondImageCopy* copy,
                        ComposeReport* report) {
  const uint32_t bytesPerPixel = BytesPerPixel(secondDesc.format);
  if (bytesPerPixel == 0) return false;
  PlatformSurface* gathered = nullptr;
  // Only the image's rows get space: with secondStart 300 and secondEnd 540 the surface is 240
  // rows high, and frame row 300 lands in its row 0.
  if (ReportedCreateImageSurface(report, device, secondDesc.format, FrameWidth(rows),
                                 rows.secondEnd - rows.secondStart, &gathered) != PLATFORM_D3D_OK) {
    return false;
  }
  LockedPixels from{};
  LockedPixels into{};
  bool done = false;
  if (LockPixelsForReading(second, secondDesc.pool, bytesPerPixel, &from, report)) {
    if (LockPixels(gathered, PLATFORM_POOL_SYSTEMMEM, bytesPerPixel, &into, report)) {
      GatherMappedRowsOnCpu(from, rows.second, into, rows, rows.secondStart, rows.secondEnd);
      ReportedUnlock(report, gathered);
      done = true;
    }
    // Runs even when the gathered surface refused its lock, so the second surface never stays
    // locked.
    ReportedUnlock(report, second);
  }
  if (!done) {
    ReportedRelease(report, gathered);
    return false;
  }
  *copy = SecondImageCopy{gathered, Rect{}, true, gathered};
  return true;
}

// All of default-pool `second` read back into a new system-memory surface.
bool ReadBackWhole(PlatformDevice* device, PlatformSurface* second, const SurfaceDesc& secondDesc,
                   const FrameRows& rows, SecondImageCopy* copy, ComposeReport* report) {
  PlatformSurface* whole = nullptr;
  // Made the full size of the second surface, so rows.second is still the right rectangle in the
  // copy.
  if (ReportedCreateImageSurface(report, device, secondDesc.format, secondDesc.width,
                                 secondDesc.height, &whole) != PLATFORM_D3D_OK) {
    return false;
  }
  if (ReportedCopySurface(report, device, second, whole) != PLATFORM_D3D_OK) {
    ReportedRelease(report, whole);
    return false;
  }
  *copy = SecondImageCopy{whole, rows.second, false, whole};
  return true;
}

}  // namespace

// The direct source is stored first, so a failed helper leaves temporary null.
bool PrepareSecondImageCopy(PlatformDevice* device, const SurfaceDesc& firstDesc,
                            PlatformSurface* second, const SurfaceDesc& secondDesc,
                            const FrameRows& rows, SecondImageCopy* copy, ComposeReport* report) {
  *copy = SecondImageCopy{second, rows.second, false, nullptr};
  // With no rows to copy, gathering would ask for a surface of height 0.
  if (rows.secondEnd == rows.secondStart) return true;
  const bool intoDefaultPool = firstDesc.pool == PLATFORM_POOL_DEFAULT;
  if (intoDefaultPool && secondDesc.pool == PLATFORM_POOL_MANAGED) {
    return GatherManagedImage(device, second, secondDesc, rows, copy, report);
  }
  if (!intoDefaultPool && secondDesc.pool == PLATFORM_POOL_DEFAULT) {
    return ReadBackWhole(device, second, secondDesc, rows, copy, report);
  }
  return true;
}

bool WriteSecondImageCopy(PlatformDevice* device, PlatformSurface* first, const FrameRows& rows,
                          const SecondImageCopy& copy, ComposeReport* report) {
  if (copy.gathered) {
    // The row mapping was applied while gathering, so these rows are copied straight, from row 0.
    return CopyGatheredRows(device, copy.source, 0, first, rows, rows.secondStart, rows.secondEnd,
                            report);
  }
  return CopyMappedRows(device, copy.source, copy.rect, first, rows, rows.secondStart,
                        rows.secondEnd, report);
}

// Frees temporary, not source, which may be the caller's own surface.
void ReleaseSecondImageCopy(SecondImageCopy* copy, ComposeReport* report) {
  ReportedRelease(report, copy->temporary);
  *copy = SecondImageCopy{};
}
