#include "compose/compose_multisampled.h"

#include "compose/compose_multisampled_in_place.h"
#include "compose/second_image_copy.h"
#include "fill/fill_surface_rect.h"
#include "fill/pixel_format.h"

namespace {

// The surfaces one frame on a multisampled first surface is built in.
struct MultisampledFrame {
  PlatformSurface* firstResolved;   // all of `first`, resolved; null without first image rows
  PlatformSurface* secondResolved;  // all of a multisampled `second`, resolved; else null
  PlatformSurface* composed;        // plain render target the frame's size: the frame, built
  PlatformSurface* black;           // black image surface, where the device refuses to clear
  PlatformSurface* writeBack;       // lockable target of the first surface's size and type
};

void ReleaseFrame(MultisampledFrame* frame) {
  TemporarySurfaceRelease(frame->firstResolved);
  TemporarySurfaceRelease(frame->secondResolved);
  TemporarySurfaceRelease(frame->composed);
  TemporarySurfaceRelease(frame->black);
  TemporarySurfaceRelease(frame->writeBack);
  *frame = MultisampledFrame{};
}

uint32_t Largest(uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t ab = a > b ? a : b;
  return ab > c ? ab : c;
}

// A black image surface of `width` x `rows` in `format`. False when the
// fill writes no black in the format or the device makes no such surface;
// what was made is left in `*black` for the caller to release.
bool MakeBlack(PlatformDevice* device, uint32_t format, uint32_t width, uint32_t rows,
               PlatformSurface** black) {
  uint32_t byteWidth = 0;
  EncodePixelForFormat(format, &byteWidth, 0, 0, 0);
  if (byteWidth == 0) return false;
  if (DeviceCreateTemporarySurface(device, format, width, rows, black) != PLATFORM_D3D_OK) {
    return false;
  }
  return FillSurfaceRect(*black, 0, 0, 0, width, rows) == RESULT_OK;
}

// Copies `rows` black rows into the composed frame from its row `start`.
bool CopyBlackRows(PlatformDevice* device, const MultisampledFrame& frame, uint32_t width,
                   uint32_t start, uint32_t rows) {
  if (rows == 0) return true;
  const Rect band{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(rows)};
  const Point at{0, static_cast<int32_t>(start)};
  return DeviceCopyRect(device, frame.black, &band, frame.composed, &at) == PLATFORM_D3D_OK;
}

// Paints the bands of the composed frame black: all of them with one clear
// by the device, which needs no surface of its own (a new system-memory
// surface is what costs most on some runtimes), or, where the device refuses
// the clear, by copies from a black image surface made for it.
bool PaintComposedBands(PlatformDevice* device, uint32_t format, uint32_t width,
                        const OverUnderLayout& layout, uint32_t topBlackLines,
                        uint32_t midBlackLines, uint32_t bottomBlackLines,
                        MultisampledFrame* frame) {
  const int32_t right = static_cast<int32_t>(width);
  const uint32_t starts[] = {0, layout.middleStart, layout.bottomStart};
  const uint32_t heights[] = {topBlackLines, midBlackLines, bottomBlackLines};
  Rect bands[3];
  uint32_t count = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    if (heights[i] == 0) continue;
    const int32_t top = static_cast<int32_t>(starts[i]);
    bands[count++] = Rect{0, top, right, top + static_cast<int32_t>(heights[i])};
  }
  if (count == 0) return true;
  if (DeviceClearRenderTargetRects(device, frame->composed, bands, count) == PLATFORM_D3D_OK) {
    return true;
  }
  if (!MakeBlack(device, format, width, Largest(topBlackLines, midBlackLines, bottomBlackLines),
                 &frame->black)) {
    return false;
  }
  return CopyBlackRows(device, *frame, width, 0, topBlackLines) &&
         CopyBlackRows(device, *frame, width, layout.middleStart, midBlackLines) &&
         CopyBlackRows(device, *frame, width, layout.bottomStart, bottomBlackLines);
}

// Makes every surface the frame needs before anything is copied.
bool MakeFrameSurfaces(PlatformDevice* device, PlatformSurface* first, const SurfaceDesc& firstDesc,
                       PlatformSurface* second, const SurfaceDesc& secondDesc,
                       const FrameRows& rows, uint32_t tallestBand, MultisampledFrame* frame) {
  const bool secondRows = rows.secondEnd != rows.secondStart;
  const bool firstNeeded = rows.firstEnd != rows.firstStart || (second == first && secondRows);
  if (firstNeeded && !ResolveIntoRenderTarget(device, first, firstDesc, &frame->firstResolved)) {
    return false;
  }
  if (second != first && secondRows && IsMultisampled(secondDesc) &&
      !ResolveIntoRenderTarget(device, second, secondDesc, &frame->secondResolved)) {
    return false;
  }
  const uint32_t width = FrameWidth(rows);
  const uint32_t height = static_cast<uint32_t>(rows.frame.bottom - rows.frame.top);
  if (DeviceCreateTemporaryRenderTarget(device, firstDesc.format, width, height,
                                        &frame->composed) != PLATFORM_D3D_OK) {
    return false;
  }
  // The bands are cleared by the device; a format the fill has no black for
  // is refused as where they are painted.
  uint32_t byteWidth = 0;
  EncodePixelForFormat(firstDesc.format, &byteWidth, 0, 0, 0);
  if (tallestBand != 0 && byteWidth == 0) return false;
  return DeviceCreateTemporaryMultisampledTarget(device, firstDesc.format, firstDesc.width,
                                                 firstDesc.height, firstDesc.multiSampleType,
                                                 &frame->writeBack) == PLATFORM_D3D_OK;
}

// Writes every row of the composed frame: the images' rows from plain
// surfaces, one row a copy, and the bands from the black surface.
bool BuildComposedFrame(PlatformDevice* device, PlatformSurface* first, PlatformSurface* second,
                        const SurfaceDesc& secondDesc, const FrameRows& rows,
                        const OverUnderLayout& layout, uint32_t topBlackLines,
                        uint32_t midBlackLines, uint32_t bottomBlackLines,
                        MultisampledFrame* framePointer) {
  const MultisampledFrame& frame = *framePointer;
  const uint32_t format = secondDesc.format;  // both eyes have one format
  const uint32_t width = FrameWidth(rows);
  const uint32_t height = static_cast<uint32_t>(rows.frame.bottom - rows.frame.top);
  // The same rows, written into the composed frame from its row 0.
  FrameRows local = rows;
  local.frame = Rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  if (!CopyMappedRows(device, frame.firstResolved, rows.frame, frame.composed, local,
                      rows.firstStart, rows.firstEnd)) {
    return false;
  }
  bool secondWritten = false;
  if (second == first || frame.secondResolved != nullptr) {
    PlatformSurface* source = second == first ? frame.firstResolved : frame.secondResolved;
    secondWritten = CopyMappedRows(device, source, rows.second, frame.composed, local,
                                   rows.secondStart, rows.secondEnd);
  } else {
    // A plain second surface: read by the copies into a default-pool
    // surface that are right on every runtime.
    const SurfaceDesc composedDesc{
        secondDesc.format,        width, height, PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET,
        PLATFORM_MULTISAMPLE_NONE};
    SecondImageCopy copy{};
    secondWritten =
        PrepareSecondImageCopy(device, composedDesc, second, secondDesc, local, &copy) &&
        WriteSecondImageCopy(device, frame.composed, local, copy);
    ReleaseSecondImageCopy(&copy);
  }
  return secondWritten && PaintComposedBands(device, format, width, layout, topBlackLines,
                                             midBlackLines, bottomBlackLines, framePointer);
}

}  // namespace

bool IsMultisampled(const SurfaceDesc& desc) {
  return desc.multiSampleType != PLATFORM_MULTISAMPLE_NONE;
}

bool ResolveIntoRenderTarget(PlatformDevice* device, PlatformSurface* surface,
                             const SurfaceDesc& desc, PlatformSurface** resolved) {
  *resolved = nullptr;
  PlatformSurface* made = nullptr;
  if (DeviceCreateTemporaryRenderTarget(device, desc.format, desc.width, desc.height, &made) !=
      PLATFORM_D3D_OK) {
    return false;
  }
  if (DeviceCopySurface(device, surface, made) != PLATFORM_D3D_OK) {
    TemporarySurfaceRelease(made);
    return false;
  }
  *resolved = made;
  return true;
}

int32_t ComposeIntoMultisampled(PlatformDevice* device, PlatformSurface* first,
                                const SurfaceDesc& firstDesc, PlatformSurface* second,
                                const SurfaceDesc& secondDesc, const FrameRows& rows,
                                const OverUnderLayout& layout, uint32_t topBlackLines,
                                uint32_t midBlackLines, uint32_t bottomBlackLines) {
  // A frame without columns has nothing to write.
  if (rows.frame.right == rows.frame.left) return RESULT_OK;
  int32_t bandsResult = RESULT_OK;
  switch (ComposeMultisampledInPlace(device, first, firstDesc, second, secondDesc, rows, layout,
                                     topBlackLines, midBlackLines, bottomBlackLines,
                                     &bandsResult)) {
    case COMPOSED:
      return bandsResult;
    case COMPOSE_FAILED:
      return RESULT_BAD_CALL;
    case NOT_THIS_WAY:
      break;
  }
  MultisampledFrame frame{};
  const uint32_t tallestBand = Largest(topBlackLines, midBlackLines, bottomBlackLines);
  bool written =
      MakeFrameSurfaces(device, first, firstDesc, second, secondDesc, rows, tallestBand, &frame) &&
      BuildComposedFrame(device, first, second, secondDesc, rows, layout, topBlackLines,
                         midBlackLines, bottomBlackLines, &frame);
  if (written) {
    // The frame reaches the first surface only from a multisampled surface
    // of its type, and reaches that one, made lockable, from a plain one.
    const Rect composedRect{0, 0, rows.frame.right - rows.frame.left,
                            rows.frame.bottom - rows.frame.top};
    const Point at{rows.frame.left, rows.frame.top};
    written = DeviceCopyRect(device, frame.composed, &composedRect, frame.writeBack, &at) ==
                  PLATFORM_D3D_OK &&
              DeviceCopyRect(device, frame.writeBack, &rows.frame, first, &at) == PLATFORM_D3D_OK;
  }
  ReleaseFrame(&frame);
  return written ? RESULT_OK : RESULT_BAD_CALL;
}
