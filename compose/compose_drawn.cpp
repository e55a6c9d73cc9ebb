#include "compose/compose_drawn.h"

#include "compose/compose_multisampled.h"
#include "compose/device_draw_checks.h"
#include "compose/reported_calls.h"
#include "fill/fill_surface_rect.h"
#include "fill/pixel_format.h"

namespace {

// What one drawn frame is made with, released together.
struct DrawnFrame {
  PlatformSurface* firstCopy;   // all of `first`
  PlatformSurface* secondCopy;  // all of `second`, where it is not sampled where it is
  PlatformSurface* target;      // drawn into instead of a multisampled `first`, or null
};

void ReleaseDrawnFrame(DrawnFrame* frame, ComposeReport* report) {
  ReportedRelease(report, frame->firstCopy);
  ReportedRelease(report, frame->secondCopy);
  ReportedRelease(report, frame->target);
  *frame = DrawnFrame{};
}

// All of `surface` in a new render-target texture of its size and format.
bool CopyIntoTexture(PlatformDevice* device, PlatformSurface* surface, const SurfaceDesc& desc,
                     PlatformSurface** copy, ComposeReport* report) {
  if (ReportedCreateRenderTargetTexture(report, device, desc.format, desc.width, desc.height,
                                        copy) != PLATFORM_D3D_OK) {
    return false;
  }
  return ReportedCopySurface(report, device, surface, *copy) == PLATFORM_D3D_OK;
}

bool IsPalette(uint32_t format) { return format == FORMAT_P8 || format == FORMAT_A8P8; }

// Where the second image is sampled: `first`'s copy, the second surface
// itself where it is a texture level, else a copy of it. Null when it
// cannot be had.
PlatformSurface* SecondSource(PlatformDevice* device, PlatformSurface* first,
                              PlatformSurface* second, const SurfaceDesc& secondDesc,
                              DrawnFrame* frame, ComposeReport* report) {
  if (second == first) return frame->firstCopy;
  // Only the default and managed pools hold textures a draw samples, and
  // no multisampled surface is a texture's.
  const bool mayBeTexture =
      !IsMultisampled(secondDesc) && secondDesc.pool != PLATFORM_POOL_SYSTEMMEM;
  if (mayBeTexture && ReportedIsSampledTextureLevel(report, second)) return second;
  if (secondDesc.pool == PLATFORM_POOL_MANAGED) return nullptr;
  if (!CopyIntoTexture(device, second, secondDesc, &frame->secondCopy, report)) return nullptr;
  return frame->secondCopy;
}

bool WholeSurface(const Rect& frame, const SurfaceDesc& desc) {
  return frame.left == 0 && frame.top == 0 && uint32_t(frame.right) == desc.width &&
         uint32_t(frame.bottom) == desc.height;
}

// What the draw writes into: `first`, or for a multisampled `first` whose
// device does not draw every sample, a plain texture holding what `first`
// holds outside the frame.
PlatformSurface* DrawTarget(PlatformDevice* device, PlatformSurface* first,
                            const SurfaceDesc& firstDesc, const Rect& frameRect, DrawnFrame* frame,
                            ComposeReport* report) {
  if (!IsMultisampled(firstDesc) ||
      DeviceDrawsIntoMultisampledExactly(device, firstDesc.format, firstDesc.multiSampleType,
                                         report)) {
    return first;
  }
  if (ReportedCreateRenderTargetTexture(report, device, firstDesc.format, firstDesc.width,
                                        firstDesc.height, &frame->target) != PLATFORM_D3D_OK) {
    return nullptr;
  }
  // The whole texture lands in `first`: outside the frame it must hold what
  // `first` held.
  if (!WholeSurface(frameRect, firstDesc) &&
      ReportedCopySurface(report, device, frame->firstCopy, frame->target) != PLATFORM_D3D_OK) {
    return nullptr;
  }
  return frame->target;
}

DrawnImage ImageOf(PlatformSurface* source, const SurfaceDesc& sourceDesc, const Rect& sourceRect,
                   const FrameRows& rows, uint32_t start, uint32_t end) {
  return DrawnImage{
      source, sourceDesc.width, sourceDesc.height, sourceRect, rows.frame, rows.map, start, end};
}

// The bands are cleared in the draw's pass where the fill knows black in
// the format; elsewhere they are left to the fill's answer.
bool ClearsBands(uint32_t format) {
  FillPixel pixel{};
  return PrepareFillPixel(format, 0, &pixel) == RESULT_OK && pixel.byteWidth != 0;
}

CompositionOutcome DrawFrame(PlatformDevice* device, PlatformSurface* first,
                             const SurfaceDesc& firstDesc, PlatformSurface* second,
                             const SurfaceDesc& secondDesc, const FrameRows& rows,
                             const FrameBands& bands, bool* bandsPainted, DrawnFrame* frame,
                             ComposeReport* report) {
  if (!CopyIntoTexture(device, first, firstDesc, &frame->firstCopy, report)) return NOT_THIS_WAY;
  DrawnImage images[2]{};
  uint32_t imageCount = 0;
  if (rows.firstEnd != rows.firstStart) {
    images[imageCount++] =
        ImageOf(frame->firstCopy, firstDesc, rows.frame, rows, rows.firstStart, rows.firstEnd);
  }
  if (rows.secondEnd != rows.secondStart) {
    PlatformSurface* source = SecondSource(device, first, second, secondDesc, frame, report);
    if (source == nullptr) return NOT_THIS_WAY;
    images[imageCount++] = ImageOf(source, second == first ? firstDesc : secondDesc, rows.second,
                                   rows, rows.secondStart, rows.secondEnd);
  }
  PlatformSurface* target = DrawTarget(device, first, firstDesc, rows.frame, frame, report);
  if (target == nullptr) return NOT_THIS_WAY;
  Rect bandRects[3]{};
  const uint32_t bandCount =
      ClearsBands(firstDesc.format) ? BandRects(rows.frame, bands, bandRects) : 0;
  bool written = false;
  if (ReportedDrawRowRuns(report, device, target, images, imageCount, bandRects, bandCount,
                          &written) != PLATFORM_D3D_OK) {
    // Asked again next time: this may be another device at a known address.
    ForgetDrawChecksOf(device);
    return written && target == first ? COMPOSE_FAILED : NOT_THIS_WAY;
  }
  if (target != first && ReportedCopySurface(report, device, target, first) != PLATFORM_D3D_OK) {
    return NOT_THIS_WAY;
  }
  *bandsPainted = bandCount != 0;
  return COMPOSED;
}

}  // namespace

CompositionOutcome ComposeDrawn(PlatformDevice* device, PlatformSurface* first,
                                const SurfaceDesc& firstDesc, PlatformSurface* second,
                                const SurfaceDesc& secondDesc, const FrameRows& rows,
                                const FrameBands& bands, bool* bandsPainted,
                                ComposeReport* report) {
  *bandsPainted = false;
  if (firstDesc.pool != PLATFORM_POOL_DEFAULT ||
      (firstDesc.usage & PLATFORM_USAGE_RENDERTARGET) == 0 || IsPalette(firstDesc.format) ||
      !DeviceDrawsWithStatesSetBack(device, report)) {
    return NOT_THIS_WAY;
  }
  DrawnFrame frame{};
  const CompositionOutcome outcome = DrawFrame(device, first, firstDesc, second, secondDesc, rows,
                                               bands, bandsPainted, &frame, report);
  ReleaseDrawnFrame(&frame, report);
  return outcome;
}
