/*
 * Paints a solid rectangle by encoding the colour once and writing that pixel across locked rows.
 * The surface entry points check the format, lock, fill and unlock; callers that already hold a
 * lock can use the preparing and writing parts directly. The pixel has to be prepared for the
 * format of the surface being written.
 */
#include "fill/fill_surface_rect.h"

#include <cstddef>

#include "fill/fill_row.h"
#include "fill/pixel_format.h"

int32_t PrepareFillPixel(uint32_t format, ColorRef colour, FillPixel* pixel) {
  const uint32_t bits = BitsPerPixel(format);
  if (bits == 0) return RESULT_BAD_CALL;
  // Of the formats with a depth of 8, A8P8 is turned away here while R3G3B2 and P8 go on.
  if (bits == 8 && format != FORMAT_R3G3B2 && format != FORMAT_P8) return RESULT_BAD_CALL;
  uint32_t byteWidth = 0;
  // Red is the lowest byte of the colour, and the encoder masks off the rest: 0x00112233 gives red
  // 0x33, green 0x22 and blue 0x11.
  const uint32_t value =
      EncodePixelForFormat(format, &byteWidth, colour, colour >> 8, colour >> 16);
  *pixel = FillPixel{value, byteWidth};
  return RESULT_OK;
}

void FillLockedRect(const LockedRect& locked, uint32_t width, uint32_t height,
                    const FillPixel& pixel, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  const uint32_t xEnd = x1 < width ? x1 : width;
  const uint32_t yEnd = y1 < height ? y1 : height;
  const uint32_t byteWidth = pixel.byteWidth;
  // Testing `x0` first keeps the unsigned subtraction below from wrapping to a huge count. An
  // empty row range needs no test, as the loop then does not run.
  if (byteWidth == 0 || x0 >= xEnd) return;
  const size_t count = xEnd - x0;
  uint8_t* base = static_cast<uint8_t*>(locked.bits);
  // Whole rows without padding are one run of memory: one fill for all.
  const bool oneRun =
      x0 == 0 && locked.pitch > 0 && size_t(locked.pitch) == count * byteWidth && y0 < yEnd;
  // For example, 640 four-byte pixels with a pitch of 2560 and rows 10 .. 19 become a single fill
  // of 6400 pixels.
  if (oneRun) {
    FillRow(base + size_t(locked.pitch) * y0, count * (yEnd - y0), byteWidth, pixel.value);
    return;
  }
  for (uint32_t y = y0; y < yEnd; ++y) {
    uint8_t* row = base + static_cast<ptrdiff_t>(locked.pitch) * y + size_t{byteWidth} * x0;
    FillRow(row, count, byteWidth, pixel.value);
  }
}

int32_t FillSurfaceRect(PlatformSurface* surface, ColorRef colour, uint32_t x0, uint32_t y0,
                        uint32_t x1, uint32_t y1) {
  int32_t lockStatus = PLATFORM_D3D_OK;
  return FillSurfaceRectTellingLock(surface, colour, x0, y0, x1, y1, &lockStatus);
}

int32_t FillSurfaceRectTellingLock(PlatformSurface* surface, ColorRef colour, uint32_t x0,
                                   uint32_t y0, uint32_t x1, uint32_t y1, int32_t* lockStatus) {
  if (surface == nullptr) return RESULT_BAD_CALL;
  SurfaceDesc desc{};
  SurfaceGetDesc(surface, &desc);
  FillPixel pixel{};
  // Checked before locking, so a refused format leaves no lock to undo.
  if (PrepareFillPixel(desc.format, colour, &pixel) != RESULT_OK) return RESULT_BAD_CALL;

  LockedRect locked{};
  const int32_t status = SurfaceLock(surface, &locked);
  if (status != PLATFORM_D3D_OK) {
    *lockStatus = status;
    return RESULT_LOCK_FAILED;
  }
  FillLockedRect(locked, desc.width, desc.height, pixel, x0, y0, x1, y1);
  SurfaceUnlock(surface);
  return RESULT_OK;
}
