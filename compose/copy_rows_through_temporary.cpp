#include "compose/copy_rows_through_temporary.h"

#include "compose/move_rows_under_lock.h"
#include "fill/pixel_format.h"

namespace {

// Writes frame rows `start` .. `end` - 1 from `sourceRect` of `source`.
bool CopyRows(PlatformDevice* device, PlatformSurface* source, const Rect& sourceRect,
              PlatformSurface* first, const FrameRows& rows, uint32_t start, uint32_t end) {
  for (uint32_t r = start; r < end; ++r) {
    if (CopyImageRow(device, source, sourceRect, rows.map[r], first, rows.frame, r) !=
        PLATFORM_D3D_OK) {
      return false;
    }
  }
  return true;
}

// A temporary image surface holding what `first` holds now; null when none
// can be made or filled.
PlatformSurface* ReadBack(PlatformDevice* device, PlatformSurface* first,
                          const SurfaceDesc& firstDesc) {
  PlatformSurface* copy = nullptr;
  if (DeviceCreateTemporarySurface(device, firstDesc.format, firstDesc.width, firstDesc.height,
                                   &copy) != PLATFORM_D3D_OK) {
    return nullptr;
  }
  if (DeviceCopySurface(device, first, copy) != PLATFORM_D3D_OK) {
    TemporarySurfaceRelease(copy);
    return nullptr;
  }
  return copy;
}

// Every frame row from `copy`, or from `second` for the second image when it
// is another surface. Every row now reads from a surface the copies do not
// write, so the order of the rows no longer matters.
bool CopyRowsFrom(PlatformDevice* device, PlatformSurface* copy, PlatformSurface* first,
                  PlatformSurface* second, const FrameRows& rows) {
  PlatformSurface* secondSource = second == first ? copy : second;
  return CopyRows(device, copy, rows.frame, first, rows, rows.firstStart, rows.firstEnd) &&
         CopyRows(device, secondSource, rows.second, first, rows, rows.secondStart, rows.secondEnd);
}

}  // namespace

int32_t ComposeThroughTemporary(PlatformDevice* device, PlatformSurface* first,
                                const SurfaceDesc& firstDesc, PlatformSurface* second,
                                const FrameRows& rows) {
  PlatformSurface* copy = ReadBack(device, first, firstDesc);
  if (copy == nullptr) return RESULT_BAD_CALL;
  // Rearranged in system memory and written back at once, the copy costs two
  // whole-surface transfers instead of one call for each of the first image's
  // rows.
  const uint32_t bytesPerPixel = BytesPerPixel(firstDesc.format);
  if (bytesPerPixel == 0 ||
      !MoveRowsUnderLock(copy, second == first ? copy : second, rows, bytesPerPixel)) {
    const bool done = CopyRowsFrom(device, copy, first, second, rows);
    TemporarySurfaceRelease(copy);
    return done ? RESULT_OK : RESULT_BAD_CALL;
  }
  const bool written = DeviceCopySurface(device, copy, first) == PLATFORM_D3D_OK;
  TemporarySurfaceRelease(copy);
  if (!written) return RESULT_BAD_CALL;
  if (second != first) CopySecondImageRows(device, first, second, rows);
  return RESULT_OK;
}

int32_t CopyRowsThroughTemporary(PlatformDevice* device, PlatformSurface* first,
                                 const SurfaceDesc& firstDesc, PlatformSurface* second,
                                 const FrameRows& rows) {
  PlatformSurface* copy = ReadBack(device, first, firstDesc);
  if (copy == nullptr) return RESULT_BAD_CALL;
  const bool done = CopyRowsFrom(device, copy, first, second, rows);
  TemporarySurfaceRelease(copy);
  return done ? RESULT_OK : RESULT_BAD_CALL;
}
