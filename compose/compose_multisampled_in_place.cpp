#include "compose/compose_multisampled_in_place.h"

#include "compose/copy_rows_in_place.h"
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

// A copy from system memory or a plain surface into a multisampled one
// arrives everywhere only when the destination was made lockable: the black
// goes from an image surface into a plain render target, from there into a
// lockable multisampled target.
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
              const Rect& frame, uint32_t start, uint32_t rows) {
  if (rows == 0) return true;
  const Rect band{0, 0, frame.right - frame.left, static_cast<int32_t>(rows)};
  const Point at{frame.left, frame.top + static_cast<int32_t>(start)};
  return DeviceCopyRect(device, black.multisampled, &band, first, &at) == PLATFORM_D3D_OK;
}

uint32_t Largest(uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t ab = a > b ? a : b;
  return ab > c ? ab : c;
}

}  // namespace

CompositionOutcome ComposeMultisampledInPlace(PlatformDevice* device, PlatformSurface* first,
                                              const SurfaceDesc& firstDesc, PlatformSurface* second,
                                              const SurfaceDesc& secondDesc, const FrameRows& rows,
                                              const OverUnderLayout& layout, uint32_t topBlackLines,
                                              uint32_t midBlackLines, uint32_t bottomBlackLines,
                                              int32_t* bandsResult) {
  // Only a copy within the first surface shows that the runtime takes
  // them, and only a second eye of the same type reaches it by a copy
  // everywhere; overlapping eyes must be read as they were.
  const bool sameType = second == first || secondDesc.multiSampleType == firstDesc.multiSampleType;
  if (!sameType || rows.firstEnd == rows.firstStart || rows.frame.right == rows.frame.left ||
      (second == first && SecondOverlapsFrame(rows))) {
    return NOT_THIS_WAY;
  }
  switch (CopyRowsInPlace(device, first, second, rows)) {
    case IN_PLACE_DONE:
      break;
    case IN_PLACE_REFUSED_FIRST:
      return NOT_THIS_WAY;
    case IN_PLACE_REFUSED_LATER:
    case IN_PLACE_SECOND_REFUSED:
      return COMPOSE_FAILED;
  }
  // The black is made only once the runtime has shown it takes the copies:
  // elsewhere it would be made for nothing.
  *bandsResult = RESULT_OK;
  const uint32_t tallest = Largest(topBlackLines, midBlackLines, bottomBlackLines);
  if (tallest == 0) return COMPOSED;
  MultisampledBlack black{};
  const bool painted =
      MakeBlack(device, firstDesc, FrameWidth(rows), tallest, &black) &&
      CopyBand(device, black, first, rows.frame, 0, topBlackLines) &&
      CopyBand(device, black, first, rows.frame, layout.middleStart, midBlackLines) &&
      CopyBand(device, black, first, rows.frame, layout.bottomStart, bottomBlackLines);
  ReleaseBlack(&black);
  if (!painted) *bandsResult = RESULT_LOCK_FAILED;
  return COMPOSED;
}
