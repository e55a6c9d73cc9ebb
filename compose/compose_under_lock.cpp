#include "compose/compose_under_lock.h"

#include "compose/copy_rows_on_cpu.h"
#include "compose/reported_calls.h"
#include "compose/second_image_copy.h"

namespace {

// Where the processor reads the second image from, and what to undo after.
struct SecondImageOnCpu {
  LockedPixels pixels;
  Rect rect;                   // the image in `pixels`, when not gathered
  bool gathered;               // `pixels` holds the frame's rows in order from row 0
  bool onDevice;               // no such place: the device copies it after the unlock
  PlatformSurface* locked;     // a surface locked for it, other than the first
  PlatformSurface* temporary;  // made for this frame, or null
};

void Release(SecondImageOnCpu* source, ComposeReport* report) {
  if (source->locked != nullptr) ReportedUnlock(report, source->locked);
  ReportedRelease(report, source->temporary);
}

// Locks the source's temporary surface for the processor.
bool LockTemporary(uint32_t bytesPerPixel, SecondImageOnCpu* source, ComposeReport* report) {
  if (!LockPixels(source->temporary, PLATFORM_POOL_SYSTEMMEM, bytesPerPixel, &source->pixels,
                  report)) {
    return false;
  }
  source->locked = source->temporary;
  return true;
}

// A new system-memory surface of `width` x `height` in `format`.
bool CreateTemporary(PlatformDevice* device, uint32_t format, uint32_t width, uint32_t height,
                     SecondImageOnCpu* source, ComposeReport* report) {
  return ReportedCreateImageSurface(report, device, format, width, height, &source->temporary) ==
         PLATFORM_D3D_OK;
}

// Finds where the processor reads the second image, `first` being locked as
// `firstPixels`. False when it cannot be read, with `source` to release.
bool FindSecondImage(PlatformDevice* device, const LockedPixels& firstPixels,
                     PlatformSurface* first, const SurfaceDesc& firstDesc, PlatformSurface* second,
                     const SurfaceDesc& secondDesc, const FrameRows& rows, uint32_t bytesPerPixel,
                     SecondImageOnCpu* source, ComposeReport* report) {
  *source = SecondImageOnCpu{firstPixels, rows.second, false, false, nullptr, nullptr};
  if (rows.secondEnd == rows.secondStart) return true;
  if (second == first) {
    if (!SecondOverlapsFrame(rows)) return true;
    // The first image's moves would overwrite rows the second still needs.
    if (!CreateTemporary(device, firstDesc.format, FrameWidth(rows),
                         rows.secondEnd - rows.secondStart, source, report) ||
        !LockTemporary(bytesPerPixel, source, report)) {
      return false;
    }
    GatherMappedRowsOnCpu(firstPixels, rows.second, source->pixels, rows, rows.secondStart,
                          rows.secondEnd);
    source->gathered = true;
    return true;
  }
  // A second surface in the device's memory is not locked: a lock there
  // waits for the device. Into another such surface the device copies the
  // rows itself; into one outside it, one whole-surface copy reads it back
  // (the one readback every runtime does right), and only where that is
  // refused is it locked after all.
  if (secondDesc.pool != PLATFORM_POOL_DEFAULT || firstDesc.pool == PLATFORM_POOL_DEFAULT) {
    if (secondDesc.pool != PLATFORM_POOL_DEFAULT &&
        LockPixelsForReading(second, secondDesc.pool, bytesPerPixel, &source->pixels, report)) {
      source->locked = second;
      return true;
    }
    source->onDevice = true;
    return true;
  }
  if (CreateTemporary(device, secondDesc.format, secondDesc.width, secondDesc.height, source,
                      report)) {
    if (ReportedCopySurface(report, device, second, source->temporary) == PLATFORM_D3D_OK) {
      return LockTemporary(bytesPerPixel, source, report);
    }
    ReportedRelease(report, source->temporary);
    source->temporary = nullptr;
  }
  if (!LockPixelsForReading(second, secondDesc.pool, bytesPerPixel, &source->pixels, report)) {
    return false;
  }
  source->locked = second;
  return true;
}

}  // namespace

CompositionOutcome ComposeUnderLock(PlatformDevice* device, PlatformSurface* first,
                                    const SurfaceDesc& firstDesc, PlatformSurface* second,
                                    const SurfaceDesc& secondDesc, const FrameRows& rows,
                                    uint32_t bytesPerPixel, const FrameBands& bands,
                                    int32_t* bandsResult, ComposeReport* report) {
  LockedPixels firstPixels{};
  if (!LockPixels(first, firstDesc.pool, bytesPerPixel, &firstPixels, report)) return NOT_THIS_WAY;
  SecondImageOnCpu source{};
  SecondImageCopy copy{};
  const bool ready = FindSecondImage(device, firstPixels, first, firstDesc, second, secondDesc,
                                     rows, bytesPerPixel, &source, report) &&
                     (!source.onDevice || PrepareSecondImageCopy(device, firstDesc, second,
                                                                 secondDesc, rows, &copy, report));
  if (ready) {
    MoveFirstImageRows(firstPixels, rows);
    if (source.gathered) {
      CopyGatheredRowsOnCpu(source.pixels, firstPixels, rows, rows.secondStart, rows.secondEnd);
    } else if (!source.onDevice) {
      CopyMappedRowsOnCpu(source.pixels, source.rect, firstPixels, rows, rows.secondStart,
                          rows.secondEnd);
    }
    // Last: the first image's rows are read from all over the frame.
    *bandsResult = PaintBlackBandsUnderLock(LockedRect{firstPixels.pitch, firstPixels.bits},
                                            firstDesc, rows.frame, bands, report);
  }
  Release(&source, report);
  ReportedUnlock(report, first);
  if (!ready) {
    ReleaseSecondImageCopy(&copy, report);
    return COMPOSE_FAILED;
  }
  const bool written = !source.onDevice || WriteSecondImageCopy(device, first, rows, copy, report);
  ReleaseSecondImageCopy(&copy, report);
  return written ? COMPOSED : COMPOSE_FAILED;
}
