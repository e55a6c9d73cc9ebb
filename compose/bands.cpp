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
  bool lockEach;  // each band tries a lock of its own first
  bool clears;    // the bands may be cleared by the device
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

// Fills `rows` rows of the frame from frame row `start`, across the frame.
int32_t PaintBand(BandPainter* painter, uint32_t start, uint32_t rows) {
  const Rect& frame = painter->frame;
  const uint32_t top = static_cast<uint32_t>(frame.top) + start;
  if (painter->lockEach) {
    int32_t lockStatus = PLATFORM_D3D_OK;
    const int32_t filled =
        FillSurfaceRectTellingLock(painter->surface, 0, static_cast<uint32_t>(frame.left), top,
                                   static_cast<uint32_t>(frame.right), top + rows, &lockStatus);
    if (filled == RESULT_OK) return filled;
    if (filled != RESULT_LOCK_FAILED) {
      NoteFillFormat(painter->report);
      return filled;
    }
    NoteRefusal(painter->report, OPERATION_LOCK_RECT, lockStatus);
  } else {
    // The fill's answer for a format it cannot paint, as through a lock.
    FillPixel pixel{};
    if (PrepareFillPixel(painter->desc.format, 0, &pixel) != RESULT_OK) {
      NoteFillFormat(painter->report);
      return RESULT_BAD_CALL;
    }
  }
  return CopyBlackBand(painter, top, rows);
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
  int32_t lockStatus = PLATFORM_D3D_OK;
  if (FillSurfaceRectTellingLock(made, 0, 0, 0, width, rows, &lockStatus) != RESULT_OK) {
    NoteRefusal(report, OPERATION_LOCK_RECT, lockStatus);
    TemporarySurfaceRelease(made);
    return false;
  }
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
                      locking == BANDS_LOCK_EACH,
                      false,
                      BlackSource{nullptr, false},
                      report};
  // Only where no lock is tried: the in-place frame (Wine's own runtime)
  // copies a band whose lock is refused from black, cheaper there than
  // setting another render target for a clear.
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
    if (ReportedLock(report, surface, &locked) == PLATFORM_D3D_OK) {
      const int32_t result = PaintBlackBandsUnderLock(locked, painter.desc, frame, bands, report);
      SurfaceUnlock(surface);
      return result;
    }
    locking = BANDS_NO_LOCK;
  }
  // Clearable: the fill takes the format, so the bottom band answers 0.
  if (locking == BANDS_NO_LOCK && ClearAllBands(&painter, bands)) return RESULT_OK;
  int32_t result = RESULT_OK;
  if (bands.topRows != 0) Settle(PaintBand(&painter, 0, bands.topRows), false, &result);
  if (bands.middleRows != 0) {
    Settle(PaintBand(&painter, bands.middleStart, bands.middleRows), false, &result);
  }
  if (bands.bottomRows != 0) {
    Settle(PaintBand(&painter, bands.bottomStart, bands.bottomRows), true, &result);
  }
  TemporarySurfaceRelease(painter.black.surface);
  return result;
}
