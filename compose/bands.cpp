#include "compose/bands.h"

#include "fill/fill_surface_rect.h"
#include "fill/pixel_format.h"

namespace {

// A black system-memory surface as wide as the frame and as tall as the
// tallest band, made when a band first fails to lock.
struct BlackSource {
  PlatformSurface* surface;
  bool tried;
};

uint32_t Largest(uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t ab = a > b ? a : b;
  return ab > c ? ab : c;
}

// Makes the black surface once, in the format of `surface`. False when the
// runtime cannot make it or the fill cannot paint it (a format whose black
// the fill does not write).
bool EnsureBlackSource(PlatformDevice* device, PlatformSurface* surface, uint32_t width,
                       uint32_t rows, BlackSource* black) {
  if (!black->tried) {
    black->tried = true;
    SurfaceDesc desc{};
    SurfaceGetDesc(surface, &desc);
    uint32_t byteWidth = 0;
    EncodePixelForFormat(desc.format, &byteWidth, 0, 0, 0);
    PlatformSurface* made = nullptr;
    if (byteWidth != 0 &&
        DeviceCreateTemporarySurface(device, desc.format, width, rows, &made) == PLATFORM_D3D_OK) {
      if (FillSurfaceRect(made, 0, 0, 0, width, rows) == RESULT_OK) {
        black->surface = made;
      } else {
        TemporarySurfaceRelease(made);
      }
    }
  }
  return black->surface != nullptr;
}

// Fills `rows` rows of the frame from frame row `start`, across the frame.
int32_t PaintBand(PlatformDevice* device, PlatformSurface* surface, const Rect& frame,
                  uint32_t start, uint32_t rows, uint32_t tallest, BlackSource* black) {
  const uint32_t top = static_cast<uint32_t>(frame.top) + start;
  const int32_t filled = FillSurfaceRect(surface, 0, static_cast<uint32_t>(frame.left), top,
                                         static_cast<uint32_t>(frame.right), top + rows);
  if (filled != RESULT_LOCK_FAILED) return filled;
  const uint32_t width = static_cast<uint32_t>(frame.right - frame.left);
  if (width == 0) return RESULT_OK;
  if (!EnsureBlackSource(device, surface, width, tallest, black)) return RESULT_LOCK_FAILED;
  const Rect band{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(rows)};
  const Point at{frame.left, static_cast<int32_t>(top)};
  return DeviceCopyRect(device, black->surface, &band, surface, &at) == PLATFORM_D3D_OK
             ? RESULT_OK
             : RESULT_LOCK_FAILED;
}

}  // namespace

int32_t PaintBlackBands(PlatformDevice* device, PlatformSurface* surface, const Rect& frame,
                        const OverUnderLayout& layout, uint32_t topBlackLines,
                        uint32_t midBlackLines, uint32_t bottomBlackLines) {
  const uint32_t tallest = Largest(topBlackLines, midBlackLines, bottomBlackLines);
  BlackSource black{nullptr, false};
  if (topBlackLines != 0) PaintBand(device, surface, frame, 0, topBlackLines, tallest, &black);
  if (midBlackLines != 0) {
    PaintBand(device, surface, frame, layout.middleStart, midBlackLines, tallest, &black);
  }
  int32_t result = RESULT_OK;
  if (bottomBlackLines != 0) {
    result =
        PaintBand(device, surface, frame, layout.bottomStart, bottomBlackLines, tallest, &black);
  }
  TemporarySurfaceRelease(black.surface);
  return result;
}
