#include "compose/copy_rows_through_temporary.h"

// Writes frame rows `start` .. `end` - 1 from `sourceRect` of `source`.
static bool CopyRows(PlatformDevice* device, PlatformSurface* source, const Rect& sourceRect,
                     PlatformSurface* first, const FrameRows& rows, uint32_t start, uint32_t end) {
  for (uint32_t r = start; r < end; ++r) {
    if (CopyImageRow(device, source, sourceRect, rows.map[r], first, rows.frame, r) !=
        PLATFORM_D3D_OK) {
      return false;
    }
  }
  return true;
}

int32_t CopyRowsThroughTemporary(PlatformDevice* device, PlatformSurface* first,
                                 const SurfaceDesc& firstDesc, PlatformSurface* second,
                                 const FrameRows& rows) {
  PlatformSurface* copy = nullptr;
  if (DeviceCreateTemporarySurface(device, firstDesc.format, firstDesc.width, firstDesc.height,
                                   &copy) != PLATFORM_D3D_OK) {
    return RESULT_BAD_CALL;
  }
  bool done = DeviceCopySurface(device, first, copy) == PLATFORM_D3D_OK;
  // Every row now reads from a surface the copies do not write, so the order
  // of the rows no longer matters.
  done = done && CopyRows(device, copy, rows.frame, first, rows, rows.firstStart, rows.firstEnd);
  PlatformSurface* secondSource = second == first ? copy : second;
  done = done &&
         CopyRows(device, secondSource, rows.second, first, rows, rows.secondStart, rows.secondEnd);
  TemporarySurfaceRelease(copy);
  return done ? RESULT_OK : RESULT_BAD_CALL;
}
