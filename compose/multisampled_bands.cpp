/*
 * Paints a frame's bands black in a multisampled surface, first by one device clear and, if that
 * is refused, by copies. The fallback builds one black block, carries it from an image surface
 * through a plain target into a multisampled one, and copies part of it over each band. The three
 * surfaces live for one call and are released together, whether or not the painting succeeded.
 */
#include "compose/multisampled_bands.h"

#include "compose/reported_calls.h"

namespace {

// Black rows of the first surface's multisample type, and the surfaces they
// were carried through.
struct MultisampledBlack {
  PlatformSurface* image;
  PlatformSurface* plain;
  PlatformSurface* multisampled;
};

// Accepts a partly made set, since null pointers are skipped.
void ReleaseBlack(MultisampledBlack* black, ComposeReport* report) {
  ReportedRelease(report, black->image);
  ReportedRelease(report, black->plain);
  ReportedRelease(report, black->multisampled);
  *black = MultisampledBlack{};
}

bool MakeBlack(PlatformDevice* device, const SurfaceDesc& firstDesc, uint32_t width, uint32_t rows,
               MultisampledBlack* black, ComposeReport* report) {
  const uint32_t format = firstDesc.format;
  // The chain stops at the first refusal and releases nothing itself; surfaces already made remain
  // in `black` for ReleaseBlack. Both targets must exist before the two copies, which run in this
  // order because the second reads what the first wrote.
  return MakeBlackSurface(device, format, width, rows, &black->image, report) &&
         ReportedCreateRenderTarget(report, device, format, width, rows, &black->plain) ==
             PLATFORM_D3D_OK &&
         ReportedCreateMultisampledTarget(report, device, format, width, rows,
                                          firstDesc.multiSampleType,
                                          &black->multisampled) == PLATFORM_D3D_OK &&
         ReportedCopySurface(report, device, black->image, black->plain) == PLATFORM_D3D_OK &&
         ReportedCopySurface(report, device, black->plain, black->multisampled) == PLATFORM_D3D_OK;
}

bool CopyBand(PlatformDevice* device, const MultisampledBlack& black, PlatformSurface* first,
              const Rect& band, ComposeReport* report) {
  // The source is always taken from the block's top left corner, so the block must be at least as
  // wide and tall as the band.
  const Rect rows{0, 0, band.right - band.left, band.bottom - band.top};
  const Point at{band.left, band.top};
  return ReportedCopyRect(report, device, black.multisampled, &rows, first, &at) == PLATFORM_D3D_OK;
}

}  // namespace

bool PaintMultisampledBands(PlatformDevice* device, PlatformSurface* first,
                            const SurfaceDesc& firstDesc, const Rect& frame,
                            const FrameBands& bands, ComposeReport* report) {
  Rect rects[3]{};
  const uint32_t count = BandRects(frame, bands, rects);
  // With no band or no width there is nothing to paint, and no zero-sized surface is requested.
  if (count == 0 || frame.right == frame.left) return true;
  // A refused clear stays noted in the report even when the copies below then succeed.
  if (ReportedClear(report, device, first, rects, count) == PLATFORM_D3D_OK) return true;
  // One block serves all bands: for bands of 10, 4 and 12 rows it is 12 rows tall, and the second
  // band copies only its top 4.
  uint32_t tallest = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t rows = static_cast<uint32_t>(rects[i].bottom - rects[i].top);
    if (rows > tallest) tallest = rows;
  }
  MultisampledBlack black{};
  bool painted = MakeBlack(device, firstDesc, static_cast<uint32_t>(frame.right - frame.left),
                           tallest, &black, report);
  // Skipped entirely when the block could not be made.
  for (uint32_t i = 0; painted && i < count; ++i) {
    painted = CopyBand(device, black, first, rects[i], report);
  }
  ReleaseBlack(&black, report);
  return painted;
}
