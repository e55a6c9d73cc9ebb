/*
 * Moves rows through the pointer of a single lock, which is held until the last row is written.
 * The lock comes before any write, so its refusal leaves the pixels alone.
 */
#include "compose/move_rows_under_lock.h"

#include <cstddef>
#include <cstring>

bool MoveRowsUnderLock(PlatformSurface* first, PlatformSurface* second, const FrameRows& rows,
                       uint32_t bytesPerPixel) {
  LockedRect locked{};
  if (SurfaceLock(first, &locked) != PLATFORM_D3D_OK) return false;
  uint8_t* bits = static_cast<uint8_t*>(locked.bits);
  const auto pixel = [&](const Rect& rect, uint32_t row) {
    return bits + static_cast<ptrdiff_t>(locked.pitch) * (rect.top + static_cast<int64_t>(row)) +
           static_cast<ptrdiff_t>(rect.left) * bytesPerPixel;
  };
  const size_t rowBytes = static_cast<size_t>(rows.frame.right - rows.frame.left) * bytesPerPixel;

  // Going down, row 4 with map 2 reads a row still untouched, as only rows from 5 on have been
  // rewritten.
  for (uint32_t r = rows.crossover; r > rows.firstStart; --r) {
    // A row may map to itself; memmove allows that overlap, memcpy does not.
    std::memmove(pixel(rows.frame, r - 1), pixel(rows.frame, rows.map[r - 1]), rowBytes);
  }
  for (uint32_t r = rows.crossover; r < rows.firstEnd; ++r) {
    std::memmove(pixel(rows.frame, r), pixel(rows.frame, rows.map[r]), rowBytes);
  }
  if (second == first) {
    // The second rectangle does not overlap the frame: its rows stay as they were.
    for (uint32_t r = rows.secondStart; r < rows.secondEnd; ++r) {
      std::memcpy(pixel(rows.frame, r), pixel(rows.second, rows.map[r]), rowBytes);
    }
  }
  SurfaceUnlock(first);
  return true;
}
