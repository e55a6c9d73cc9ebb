#include "fill/fill_surface_rect.h"

#include <cstddef>

#include "fill/fill_row.h"
#include "fill/pixel_format.h"

int32_t FillSurfaceRect(PlatformSurface* surface, ColorRef colour, uint32_t x0, uint32_t y0,
                        uint32_t x1, uint32_t y1) {
  if (surface == nullptr) return RESULT_BAD_CALL;
  SurfaceDesc desc{};
  SurfaceGetDesc(surface, &desc);
  const uint32_t bits = BitsPerPixel(desc.format);
  if (bits == 0) return RESULT_BAD_CALL;
  if (bits == 8 && desc.format != FORMAT_R3G3B2 && desc.format != FORMAT_P8) {
    return RESULT_BAD_CALL;
  }
  uint32_t byteWidth = 0;
  const uint32_t value = EncodePixel(surface, &byteWidth, colour, colour >> 8, colour >> 16);

  LockedRect locked{};
  if (SurfaceLock(surface, &locked) != PLATFORM_D3D_OK) return RESULT_LOCK_FAILED;

  const uint32_t xEnd = x1 < desc.width ? x1 : desc.width;
  const uint32_t yEnd = y1 < desc.height ? y1 : desc.height;
  if (byteWidth != 0 && x0 < xEnd) {
    const size_t count = xEnd - x0;
    uint8_t* base = static_cast<uint8_t*>(locked.bits);
    // Whole rows without padding are one run of memory: one fill for all.
    const bool oneRun =
        x0 == 0 && locked.pitch > 0 && size_t(locked.pitch) == count * byteWidth && y0 < yEnd;
    if (oneRun) {
      FillRow(base + size_t(locked.pitch) * y0, count * (yEnd - y0), byteWidth, value);
    } else {
      for (uint32_t y = y0; y < yEnd; ++y) {
        uint8_t* row = base + static_cast<ptrdiff_t>(locked.pitch) * y + size_t{byteWidth} * x0;
        FillRow(row, count, byteWidth, value);
      }
    }
  }
  SurfaceUnlock(surface);
  return RESULT_OK;
}
