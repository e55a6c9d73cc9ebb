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

void Release(SecondImageOnCpu* source) {
  if (source->locked != nullptr) SurfaceUnlock(source->locked);
  TemporarySurfaceRelease(source->temporary);
}

// Locks the source's temporary surface for the processor.
bool LockTemporary(uint32_t bytesPerPixel, SecondImageOnCpu* source, ComposeReport* report) {
  if (!LockPixels(source->temporary, bytesPerPixel, &source->pixels, report)) return false;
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
  // Between two default-pool surfaces the device copies the rows itself: a
  // lock there reads the surface back from the device's memory.
  const bool bothInDefaultPool =
      firstDesc.pool == PLATFORM_POOL_DEFAULT && secondDesc.pool == PLATFORM_POOL_DEFAULT;
  if (!bothInDefaultPool && LockPixelsForReading(second, bytesPerPixel, &source->pixels, report)) {
    source->locked = second;
    return true;
  }
  if (firstDesc.pool != PLATFORM_POOL_DEFAULT && secondDesc.pool == PLATFORM_POOL_DEFAULT) {
    // Only a whole-surface copy reads a default-pool surface back right on
    // every runtime.
    return CreateTemporary(device, secondDesc.format, secondDesc.width, secondDesc.height, source,
                           report) &&
           ReportedCopySurface(report, device, second, source->temporary) == PLATFORM_D3D_OK &&
           LockTemporary(bytesPerPixel, source, report);
  }
  source->onDevice = true;
  return true;
}

}  // namespace

CompositionOutcome ComposeUnderLock(PlatformDevice* device, PlatformSurface* first,
                                    const SurfaceDesc& firstDesc, PlatformSurface* second,
                                    const SurfaceDesc& secondDesc, const FrameRows& rows,
                                    uint32_t bytesPerPixel, const FrameBands& bands,
                                    int32_t* bandsResult, ComposeReport* report) {
  LockedPixels firstPixels{};
  if (!LockPixels(first, bytesPerPixel, &firstPixels, report)) return NOT_THIS_WAY;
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
  Release(&source);
  SurfaceUnlock(first);
  if (!ready) {
    ReleaseSecondImageCopy(&copy);
    return COMPOSE_FAILED;
  }
  const bool written = !source.onDevice || WriteSecondImageCopy(device, first, rows, copy, report);
  ReleaseSecondImageCopy(&copy);
  return written ? COMPOSED : COMPOSE_FAILED;
}
