#include "compose/frame_rows.h"

int32_t CopyImageRow(PlatformDevice* device, PlatformSurface* source, const Rect& sourceRect,
                     uint32_t sourceRow, PlatformSurface* destination, const Rect& frame,
                     uint32_t frameRow) {
  const int32_t y = sourceRect.top + static_cast<int32_t>(sourceRow);
  const Rect row{sourceRect.left, y, sourceRect.right, y + 1};
  const Point to{frame.left, frame.top + static_cast<int32_t>(frameRow)};
  return DeviceCopyRect(device, source, &row, destination, &to);
}

void CopySecondImageRows(PlatformDevice* device, PlatformSurface* first, PlatformSurface* second,
                         const FrameRows& rows) {
  for (uint32_t r = rows.secondStart; r < rows.secondEnd; ++r) {
    CopyImageRow(device, second, rows.second, rows.map[r], first, rows.frame, r);
  }
}
