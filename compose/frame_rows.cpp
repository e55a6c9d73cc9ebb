/*
 * Turns frame row numbers into the rectangles and points of device copies. CopyMappedRows goes
 * through CopyImageRow row by row because the map may scatter the source rows; CopyGatheredRows
 * takes one block because its rows already lie in order. Rows written before a refusal stay
 * written.
 */
#include "compose/frame_rows.h"

#include "compose/reported_calls.h"

uint32_t FrameWidth(const FrameRows& rows) {
  return static_cast<uint32_t>(rows.frame.right - rows.frame.left);
}

bool SecondOverlapsFrame(const FrameRows& rows) {
  const Rect& a = rows.frame;
  const Rect& b = rows.second;
  // Right and bottom edges are exclusive, so rectangles that only touch share nothing: columns 0
  // to 960 beside 960 to 1920 fail on 960 < 960.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

int32_t CopyImageRow(PlatformDevice* device, PlatformSurface* source, const Rect& sourceRect,
                     uint32_t sourceRow, PlatformSurface* destination, const Rect& frame,
                     uint32_t frameRow, ComposeReport* report) {
  const int32_t y = sourceRect.top + static_cast<int32_t>(sourceRow);
  const Rect row{sourceRect.left, y, sourceRect.right, y + 1};
  // Signed arithmetic lets the frame start above the surface: top -300 with frame row 300 lands on
  // row 0.
  const Point to{frame.left, frame.top + static_cast<int32_t>(frameRow)};
  return ReportedCopyRect(report, device, source, &row, destination, &to);
}

bool CopyMappedRows(PlatformDevice* device, PlatformSurface* source, const Rect& sourceRect,
                    PlatformSurface* first, const FrameRows& rows, uint32_t start, uint32_t end,
                    ComposeReport* report) {
  for (uint32_t r = start; r < end; ++r) {
    if (CopyImageRow(device, source, sourceRect, rows.map[r], first, rows.frame, r, report) !=
        PLATFORM_D3D_OK) {
      return false;
    }
  }
  return true;
}

bool CopyGatheredRows(PlatformDevice* device, PlatformSurface* source, uint32_t sourceTop,
                      PlatformSurface* first, const FrameRows& rows, uint32_t start, uint32_t end,
                      ComposeReport* report) {
  // Must come before end - start, which is unsigned and would wrap.
  if (end <= start) return true;
  const Rect block{0, static_cast<int32_t>(sourceTop), static_cast<int32_t>(FrameWidth(rows)),
                   static_cast<int32_t>(sourceTop + (end - start))};
  const Point to{rows.frame.left, rows.frame.top + static_cast<int32_t>(start)};
  return ReportedCopyRect(report, device, source, &block, first, &to) == PLATFORM_D3D_OK;
}
