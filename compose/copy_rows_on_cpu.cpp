#include "compose/copy_rows_on_cpu.h"

#include <cstddef>
#include <cstring>

namespace {

// Address of column `x`, row `y` of the surface.
uint8_t* PixelAt(const LockedPixels& pixels, int64_t x, int64_t y) {
  return pixels.bits + static_cast<ptrdiff_t>(pixels.pitch) * y +
         static_cast<ptrdiff_t>(x) * pixels.bytesPerPixel;
}

size_t RowBytes(const LockedPixels& pixels, const FrameRows& rows) {
  return size_t{FrameWidth(rows)} * pixels.bytesPerPixel;
}

// The pixels a lock answered with, when it answered 0.
bool Locked(int32_t status, const LockedRect& locked, uint32_t bytesPerPixel,
            LockedPixels* pixels) {
  if (status != PLATFORM_D3D_OK) return false;
  *pixels = LockedPixels{static_cast<uint8_t*>(locked.bits), locked.pitch, bytesPerPixel};
  return true;
}

}  // namespace

bool LockPixels(PlatformSurface* surface, uint32_t bytesPerPixel, LockedPixels* pixels) {
  LockedRect locked{};
  const int32_t status = SurfaceLock(surface, &locked);
  return Locked(status, locked, bytesPerPixel, pixels);
}

bool LockPixelsForReading(PlatformSurface* surface, uint32_t bytesPerPixel, LockedPixels* pixels) {
  LockedRect locked{};
  const int32_t status = SurfaceLockForReading(surface, &locked);
  return Locked(status, locked, bytesPerPixel, pixels);
}

void MoveFirstImageRows(const LockedPixels& first, const FrameRows& rows) {
  const Rect& f = rows.frame;
  const size_t bytes = RowBytes(first, rows);
  for (uint32_t r = rows.crossover; r > rows.firstStart; --r) {
    std::memmove(PixelAt(first, f.left, f.top + int64_t{r} - 1),
                 PixelAt(first, f.left, f.top + int64_t{rows.map[r - 1]}), bytes);
  }
  for (uint32_t r = rows.crossover; r < rows.firstEnd; ++r) {
    std::memmove(PixelAt(first, f.left, f.top + int64_t{r}),
                 PixelAt(first, f.left, f.top + int64_t{rows.map[r]}), bytes);
  }
}

void CopyMappedRowsOnCpu(const LockedPixels& source, const Rect& sourceRect,
                         const LockedPixels& first, const FrameRows& rows, uint32_t start,
                         uint32_t end) {
  const size_t bytes = RowBytes(first, rows);
  for (uint32_t r = start; r < end; ++r) {
    std::memcpy(PixelAt(first, rows.frame.left, rows.frame.top + int64_t{r}),
                PixelAt(source, sourceRect.left, sourceRect.top + int64_t{rows.map[r]}), bytes);
  }
}

void CopyGatheredRowsOnCpu(const LockedPixels& source, const LockedPixels& first,
                           const FrameRows& rows, uint32_t start, uint32_t end) {
  const size_t bytes = RowBytes(first, rows);
  for (uint32_t r = start; r < end; ++r) {
    std::memcpy(PixelAt(first, rows.frame.left, rows.frame.top + int64_t{r}),
                PixelAt(source, 0, r - start), bytes);
  }
}

void GatherMappedRowsOnCpu(const LockedPixels& source, const Rect& sourceRect,
                           const LockedPixels& gathered, const FrameRows& rows, uint32_t start,
                           uint32_t end) {
  const size_t bytes = RowBytes(gathered, rows);
  for (uint32_t r = start; r < end; ++r) {
    std::memcpy(PixelAt(gathered, 0, r - start),
                PixelAt(source, sourceRect.left, sourceRect.top + int64_t{rows.map[r]}), bytes);
  }
}
