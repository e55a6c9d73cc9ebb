#include "compose/bands.h"

#include "compose/reported_calls.h"
#include "fill/fill_surface_rect.h"

namespace {

// A black system-memory surface as wide as the frame and as tall as the
// tallest band, made when a band is first copied from it.
struct BlackSource {
  PlatformSurface* surface;
  bool tried;
};

uint32_t Largest(uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t ab = a > b ? a : b;
  return ab > c ? ab : c;
}

// Makes the black surface once, in `format`.
bool EnsureBlackSource(PlatformDevice* device, uint32_t format, uint32_t width, uint32_t rows,
                       BlackSource* black, ComposeReport* report) {
  if (!black->tried) {
    black->tried = true;
    MakeBlackSurface(device, format, width, rows, &black->surface, report);
  }
  return black->surface != nullptr;
}

// How the bands of one call are painted.
struct BandPainter {
  PlatformDevice* device;
  PlatformSurface* surface;
  SurfaceDesc desc;
  Rect frame;
  uint32_t tallest;
  BandLocking locking;
  bool clears;  // the bands may be cleared by the device
  BlackSource black;
  ComposeReport* report;
};

// A render target whose black the fill writes can be cleared by the device
// instead: no temporary surface, no copy, no lock.
bool Clearable(const SurfaceDesc& desc, const Rect& frame) {
  FillPixel pixel{};
  return (desc.usage & PLATFORM_USAGE_RENDERTARGET) != 0 && frame.right != frame.left &&
         PrepareFillPixel(desc.format, 0, &pixel) == RESULT_OK && pixel.byteWidth != 0;
}

// Surface rows `top` .. `top` + `rows` - 1 across the frame.
Rect BandRect(const Rect& frame, uint32_t top, uint32_t rows) {
  return Rect{frame.left, static_cast<int32_t>(top), frame.right, static_cast<int32_t>(top + rows)};
}

// Copies `rows` rows of black into the frame from surface row `top`.
int32_t CopyBlackBand(BandPainter* painter, uint32_t top, uint32_t rows) {
  const Rect& frame = painter->frame;
  const uint32_t width = static_cast<uint32_t>(frame.right - frame.left);
  if (width == 0) return RESULT_OK;
  if (!EnsureBlackSource(painter->device, painter->desc.format, width, painter->tallest,
                         &painter->black, painter->report)) {
    return RESULT_LOCK_FAILED;
  }
  const Rect band{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(rows)};
  const Point at{frame.left, static_cast<int32_t>(top)};
  return ReportedCopyRect(painter->report, painter->device, painter->black.surface, &band,
                          painter->surface, &at) == PLATFORM_D3D_OK
             ? RESULT_OK
             : RESULT_LOCK_FAILED;
}

// Fills `rows` rows of the frame from surface row `top` under a lock of the
// whole surface, as the fill does: RESULT_LOCK_FAILED when it does not lock.
int32_t FillBandUnderLock(BandPainter* painter, const FillPixel& pixel, uint32_t top,
                          uint32_t rows) {
  LockedRect locked{};
  if (ReportedLock(painter->report, painter->surface, painter->desc.pool, &locked) !=
      PLATFORM_D3D_OK) {
    return RESULT_LOCK_FAILED;
  }
  const Rect& frame = painter->frame;
  FillLockedRect(locked, painter->desc.width, painter->desc.height, pixel,
                 static_cast<uint32_t>(frame.left), top, static_cast<uint32_t>(frame.right),
                 top + rows);
  ReportedUnlock(painter->report, painter->surface);
  return RESULT_OK;
}

// Fills `rows` rows of the frame from frame row `start`, across the frame:
// under a lock of its own first, or copied from black first with the lock
// as the last resort, as the painter's locking says.
int32_t PaintBand(BandPainter* painter, uint32_t start, uint32_t rows) {
  const uint32_t top = static_cast<uint32_t>(painter->frame.top) + start;
  // The fill's answer for a format it cannot paint, with or without a lock.
  FillPixel pixel{};
  if (PrepareFillPixel(painter->desc.format, 0, &pixel) != RESULT_OK) {
    NoteFillFormat(painter->report);
    return RESULT_BAD_CALL;
  }
  if (painter->locking == BANDS_LOCK_EACH &&
      FillBandUnderLock(painter, pixel, top, rows) == RESULT_OK) {
    return RESULT_OK;
  }
  const int32_t copied = CopyBlackBand(painter, top, rows);
  if (copied == RESULT_OK || painter->locking != BANDS_LOCK_LAST) return copied;
  return FillBandUnderLock(painter, pixel, top, rows);
}

// Folds one band's result into the frame's: a band left unpainted decides
// it whichever band it is; otherwise the bottom band's result stands.
void Settle(int32_t band, bool bottom, int32_t* result) {
  if (*result == RESULT_LOCK_FAILED) return;
  if (band == RESULT_LOCK_FAILED || bottom) *result = band;
}

// Every band with rows cleared with one call, where the surface is one the
// device clears.
bool ClearAllBands(BandPainter* painter, const FrameBands& bands) {
  if (!painter->clears) return false;
  Rect rects[3]{};
  const uint32_t count = BandRects(painter->frame, bands, rects);
  return count != 0 && ReportedClear(painter->report, painter->device, painter->surface, rects,
                                     count) == PLATFORM_D3D_OK;
}

}  // namespace

bool MakeBlackSurface(PlatformDevice* device, uint32_t format, uint32_t width, uint32_t rows,
                      PlatformSurface** black, ComposeReport* report) {
  *black = nullptr;
  FillPixel pixel{};
  PlatformSurface* made = nullptr;
  if (PrepareFillPixel(format, 0, &pixel) != RESULT_OK || pixel.byteWidth == 0) {
    NoteFillFormat(report);
    return false;
  }
  if (ReportedCreateImageSurface(report, device, format, width, rows, &made) != PLATFORM_D3D_OK) {
    return false;
  }
  LockedRect locked{};
  if (ReportedLock(report, made, PLATFORM_POOL_SYSTEMMEM, &locked) != PLATFORM_D3D_OK) {
    ReportedRelease(report, made);
    return false;
  }
  FillLockedRect(locked, width, rows, pixel, 0, 0, width, rows);
  ReportedUnlock(report, made);
  *black = made;
  return true;
}

uint32_t BandRects(const Rect& frame, const FrameBands& bands, Rect rects[3]) {
  const uint32_t starts[] = {0, bands.middleStart, bands.bottomStart};
  const uint32_t heights[] = {bands.topRows, bands.middleRows, bands.bottomRows};
  uint32_t count = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    if (heights[i] == 0) continue;
    rects[count++] = BandRect(frame, static_cast<uint32_t>(frame.top) + starts[i], heights[i]);
  }
  return count;
}

FrameBands PlanFrameBands(const OverUnderLayout& layout, uint32_t topBlackLines,
                          uint32_t midBlackLines, uint32_t bottomBlackLines) {
  return FrameBands{topBlackLines, layout.middleStart, midBlackLines, layout.bottomStart,
                    bottomBlackLines};
}

int32_t PaintBlackBandsUnderLock(const LockedRect& locked, const SurfaceDesc& desc,
                                 const Rect& frame, const FrameBands& bands,
                                 ComposeReport* report) {
  FillPixel pixel{};
  const int32_t accepted = PrepareFillPixel(desc.format, 0, &pixel);
  if (accepted != RESULT_OK &&
      (bands.topRows != 0 || bands.middleRows != 0 || bands.bottomRows != 0)) {
    NoteFillFormat(report);
  }
  if (accepted == RESULT_OK) {
    const uint32_t left = static_cast<uint32_t>(frame.left);
    const uint32_t right = static_cast<uint32_t>(frame.right);
    const uint32_t top = static_cast<uint32_t>(frame.top);
    const uint32_t starts[] = {0, bands.middleStart, bands.bottomStart};
    const uint32_t rows[] = {bands.topRows, bands.middleRows, bands.bottomRows};
    for (uint32_t i = 0; i < 3; ++i) {
      if (rows[i] == 0) continue;
      FillLockedRect(locked, desc.width, desc.height, pixel, left, top + starts[i], right,
                     top + starts[i] + rows[i]);
    }
  }
  return bands.bottomRows != 0 ? accepted : RESULT_OK;
}

int32_t PaintBlackBands(PlatformDevice* device, PlatformSurface* surface, const SurfaceDesc& desc,
                        const Rect& frame, const FrameBands& bands, BandLocking locking,
                        ComposeReport* report) {
  BandPainter painter{device,
                      surface,
                      desc,
                      frame,
                      Largest(bands.topRows, bands.middleRows, bands.bottomRows),
                      locking,
                      false,
                      BlackSource{nullptr, false},
                      report};
  // Not where each band is locked first (a surface outside the device's
  // memory, which no device clears).
  painter.clears = locking != BANDS_LOCK_EACH && Clearable(painter.desc, frame);
  if (locking == BANDS_LOCK_ONCE) {
    FillPixel pixel{};
    LockedRect locked{};
    const bool anyBand = bands.topRows != 0 || bands.middleRows != 0 || bands.bottomRows != 0;
    if (!anyBand) return RESULT_OK;
    if (PrepareFillPixel(painter.desc.format, 0, &pixel) != RESULT_OK) {
      NoteFillFormat(report);
      return bands.bottomRows != 0 ? RESULT_BAD_CALL : RESULT_OK;
    }
    if (ReportedLock(report, surface, painter.desc.pool, &locked) == PLATFORM_D3D_OK) {
      const int32_t result = PaintBlackBandsUnderLock(locked, painter.desc, frame, bands, report);
      ReportedUnlock(report, surface);
      return result;
    }
    painter.locking = BANDS_NO_LOCK;
  }
  // Clearable: the fill takes the format, so the bottom band answers 0.
  if (painter.locking != BANDS_LOCK_EACH && ClearAllBands(&painter, bands)) return RESULT_OK;
  int32_t result = RESULT_OK;
  if (bands.topRows != 0) Settle(PaintBand(&painter, 0, bands.topRows), false, &result);
  if (bands.middleRows != 0) {
    Settle(PaintBand(&painter, bands.middleStart, bands.middleRows), false, &result);
  }
  if (bands.bottomRows != 0) {
    Settle(PaintBand(&painter, bands.bottomStart, bands.bottomRows), true, &result);
  }
  ReportedRelease(report, painter.black.surface);
  return result;
}
