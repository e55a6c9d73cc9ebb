#include "compose/bands.h"

#include "fill/fill_surface_rect.h"

// Fills `rows` rows of the frame from frame row `start`, across the frame.
static int32_t PaintBand(PlatformSurface* surface, const Rect& frame, uint32_t start,
                         uint32_t rows) {
  const uint32_t top = static_cast<uint32_t>(frame.top) + start;
  return FillSurfaceRect(surface, 0, static_cast<uint32_t>(frame.left), top,
                         static_cast<uint32_t>(frame.right), top + rows);
}

int32_t PaintBlackBands(PlatformSurface* surface, const Rect& frame, const OverUnderLayout& layout,
                        uint32_t topBlackLines, uint32_t midBlackLines, uint32_t bottomBlackLines) {
  if (topBlackLines != 0) PaintBand(surface, frame, 0, topBlackLines);
  if (midBlackLines != 0) PaintBand(surface, frame, layout.middleStart, midBlackLines);
  if (bottomBlackLines == 0) return RESULT_OK;
  return PaintBand(surface, frame, layout.bottomStart, bottomBlackLines);
}
