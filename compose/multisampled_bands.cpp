#include "compose/multisampled_bands.h"

#include "fill/fill_surface_rect.h"
#include "fill/pixel_format.h"

namespace {

// Black rows of the first surface's multisample type, and the surfaces they
// were carried through.
struct MultisampledBlack {
  PlatformSurface* image;
  PlatformSurface* plain;
  PlatformSurface* multisampled;
};

void ReleaseBlack(MultisampledBlack* black) {
  TemporarySurfaceRelease(black->image);
  TemporarySurfaceRelease(black->plain);
  TemporarySurfaceRelease(black->multisampled);
  *black = MultisampledBlack{};
}

bool MakeBlack(PlatformDevice* device, const SurfaceDesc& firstDesc, uint32_t width, uint32_t rows,
               MultisampledBlack* black) {
  uint32_t byteWidth = 0;
  EncodePixelForFormat(firstDesc.format, &byteWidth, 0, 0, 0);
  const uint32_t format = firstDesc.format;
  return byteWidth != 0 &&
         DeviceCreateTemporarySurface(device, format, width, rows, &black->image) ==
             PLATFORM_D3D_OK &&
         FillSurfaceRect(black->image, 0, 0, 0, width, rows) == RESULT_OK &&
         DeviceCreateTemporaryRenderTarget(device, format, width, rows, &black->plain) ==
             PLATFORM_D3D_OK &&
         DeviceCreateTemporaryMultisampledTarget(device, format, width, rows,
                                                 firstDesc.multiSampleType,
                                                 &black->multisampled) == PLATFORM_D3D_OK &&
         DeviceCopySurface(device, black->image, black->plain) == PLATFORM_D3D_OK &&
         DeviceCopySurface(device, black->plain, black->multisampled) == PLATFORM_D3D_OK;
}

bool CopyBand(PlatformDevice* device, const MultisampledBlack& black, PlatformSurface* first,
              const Rect& band) {
  const Rect rows{0, 0, band.right - band.left, band.bottom - band.top};
  const Point at{band.left, band.top};
  return DeviceCopyRect(device, black.multisampled, &rows, first, &at) == PLATFORM_D3D_OK;
}

}  // namespace

bool PaintMultisampledBands(PlatformDevice* device, PlatformSurface* first,
                            const SurfaceDesc& firstDesc, const Rect& frame,
                            const OverUnderLayout& layout, uint32_t topBlackLines,
                            uint32_t midBlackLines, uint32_t bottomBlackLines) {
  const uint32_t starts[] = {0, layout.middleStart, layout.bottomStart};
  const uint32_t heights[] = {topBlackLines, midBlackLines, bottomBlackLines};
  Rect bands[3];
  uint32_t count = 0;
  uint32_t tallest = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    if (heights[i] == 0) continue;
    const int32_t top = frame.top + static_cast<int32_t>(starts[i]);
    bands[count++] = Rect{frame.left, top, frame.right, top + static_cast<int32_t>(heights[i])};
    if (heights[i] > tallest) tallest = heights[i];
  }
  if (count == 0 || frame.right == frame.left) return true;
  if (DeviceClearRenderTargetRects(device, first, bands, count) == PLATFORM_D3D_OK) return true;
  MultisampledBlack black{};
  bool painted = MakeBlack(device, firstDesc, static_cast<uint32_t>(frame.right - frame.left),
                           tallest, &black);
  for (uint32_t i = 0; painted && i < count; ++i) {
    painted = CopyBand(device, black, first, bands[i]);
  }
  ReleaseBlack(&black);
  return painted;
}
