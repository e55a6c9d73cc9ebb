#include "compose/compose_multisampled.h"

#include "compose/compose_multisampled_in_place.h"
#include "compose/copy_rows_in_place.h"
#include "compose/multisampled_bands.h"
#include "compose/multisampled_chunks.h"
#include "compose/reported_calls.h"
#include "compose/second_image_copy.h"

namespace {

// What one frame on a multisampled first surface is built with.
struct MultisampledFrame {
  FrameChunks chunks;
  PlatformSurface* resolved;        // all of `first` resolved, then all of a multisampled
                                    // `second` of its size; null while neither is needed
  PlatformSurface* secondResolved;  // all of a multisampled `second` of another size or type
  SecondImageCopy plainSecond;      // where a plain `second` is read
};

void ReleaseFrame(MultisampledFrame* frame, ComposeReport* report) {
  ReleaseFrameChunks(&frame->chunks, report);
  ReportedRelease(report, frame->resolved);
  ReportedRelease(report, frame->secondResolved);
  ReleaseSecondImageCopy(&frame->plainSecond, report);
  *frame = MultisampledFrame{};
}

uint32_t Taller(uint32_t a, uint32_t b) { return a > b ? a : b; }

ImageSource FirstImage(const MultisampledFrame& frame, const FrameRows& rows) {
  return ImageSource{frame.resolved, rows.frame, false, rows.firstStart, rows.firstEnd};
}

ImageSource SecondImage(PlatformSurface* surface, const FrameRows& rows) {
  return ImageSource{surface, rows.second, false, rows.secondStart, rows.secondEnd};
}

// Makes, before anything of `first` is written, what the second image is
// read through: nothing when it is `first` or a multisampled surface of the
// first surface's type and size (resolved later into the first image's
// target), a resolved copy when it is multisampled otherwise, and for a
// plain one the source the copies into a plain render target read.
bool PrepareSecondImage(PlatformDevice* device, const SurfaceDesc& firstDesc,
                        PlatformSurface* first, PlatformSurface* second,
                        const SurfaceDesc& secondDesc, const FrameRows& rows,
                        MultisampledFrame* frame, ComposeReport* report) {
  if (second == first || rows.secondEnd == rows.secondStart) return true;
  if (IsMultisampled(secondDesc)) {
    const bool sharesTarget = secondDesc.multiSampleType == firstDesc.multiSampleType &&
                              secondDesc.width == firstDesc.width &&
                              secondDesc.height == firstDesc.height;
    return sharesTarget ||
           ResolveIntoRenderTarget(device, second, secondDesc, &frame->secondResolved, report);
  }
  const SurfaceDesc chunkDesc{secondDesc.format,           FrameWidth(rows),
                              frame->chunks.rows,          PLATFORM_POOL_DEFAULT,
                              PLATFORM_USAGE_RENDERTARGET, PLATFORM_MULTISAMPLE_NONE};
  return PrepareSecondImageCopy(device, chunkDesc, second, secondDesc, rows, &frame->plainSecond,
                                report);
}

// The first image moved within `first` where the runtime takes copies
// within a multisampled surface, its second image's rows left out: they
// arrive through the chunks. NOT_THIS_WAY with nothing written where it
// refuses the first copy.
CompositionOutcome MoveFirstImageInPlace(PlatformDevice* device, PlatformSurface* first,
                                         PlatformSurface* second, const FrameRows& rows,
                                         ComposeReport* report) {
  if (second == first || rows.firstEnd == rows.firstStart) return NOT_THIS_WAY;
  FrameRows firstOnly = rows;
  firstOnly.secondEnd = firstOnly.secondStart;
  switch (CopyRowsInPlace(device, first, first, firstOnly, report)) {
    case IN_PLACE_DONE:
      return COMPOSED;
    case IN_PLACE_REFUSED_FIRST:
      return NOT_THIS_WAY;
    default:
      return COMPOSE_FAILED;
  }
}

// Writes the second image's rows through the chunks, after the first
// image's: a multisampled second surface of the first surface's size and
// type is resolved into the first image's target, whose rows are all read
// by copies made before.
bool WriteSecondImage(PlatformDevice* device, PlatformSurface* first, PlatformSurface* second,
                      const SurfaceDesc& secondDesc, const FrameRows& rows,
                      MultisampledFrame* frame, ComposeReport* report) {
  if (rows.secondEnd == rows.secondStart) return true;
  ImageSource image{};
  if (second == first) {
    image = SecondImage(frame->resolved, rows);
  } else if (frame->secondResolved != nullptr) {
    image = SecondImage(frame->secondResolved, rows);
  } else if (IsMultisampled(secondDesc)) {
    if (frame->resolved != nullptr) {
      if (ReportedCopySurface(report, device, second, frame->resolved) != PLATFORM_D3D_OK) {
        return false;
      }
    } else if (!ResolveIntoRenderTarget(device, second, secondDesc, &frame->resolved, report)) {
      return false;
    }
    image = SecondImage(frame->resolved, rows);
  } else {
    const SecondImageCopy& copy = frame->plainSecond;
    image = ImageSource{copy.source, copy.rect, copy.gathered, rows.secondStart, rows.secondEnd};
  }
  return WriteImageThroughChunks(device, frame->chunks, rows, image, first, report);
}

// The frame built through the chunks; see ComposeThroughMultisampledTargets.
int32_t ComposeThroughChunks(PlatformDevice* device, PlatformSurface* first,
                             const SurfaceDesc& firstDesc, PlatformSurface* second,
                             const SurfaceDesc& secondDesc, const FrameRows& rows,
                             MultisampledFrame* frame, ComposeReport* report) {
  const uint32_t firstRows = rows.firstEnd - rows.firstStart;
  const uint32_t secondRows = rows.secondEnd - rows.secondStart;
  if (firstRows == 0 && secondRows == 0) {
    report->way = WAY_BANDS_ONLY;
    return RESULT_OK;
  }
  report->way = WAY_THROUGH_MULTISAMPLED_TARGET;
  if (!MakeFrameChunks(device, firstDesc, rows, Taller(firstRows, secondRows), &frame->chunks,
                       report) ||
      !PrepareSecondImage(device, firstDesc, first, second, secondDesc, rows, frame, report)) {
    return RESULT_BAD_CALL;
  }
  // A second image of the first surface's type was offered the in-place
  // copies already.
  const bool otherType = second != first && secondDesc.multiSampleType != firstDesc.multiSampleType;
  CompositionOutcome firstImage = NOT_THIS_WAY;
  if (otherType) firstImage = MoveFirstImageInPlace(device, first, second, rows, report);
  if (firstImage != NOT_THIS_WAY) report->way = WAY_IN_PLACE_THEN_MULTISAMPLED_TARGET;
  if (firstImage == COMPOSE_FAILED) return RESULT_BAD_CALL;
  const bool firstNeeded = firstImage == NOT_THIS_WAY && (firstRows != 0 || second == first);
  if (firstNeeded && !ResolveIntoRenderTarget(device, first, firstDesc, &frame->resolved, report)) {
    return RESULT_BAD_CALL;
  }
  if (firstImage == NOT_THIS_WAY &&
      !WriteImageThroughChunks(device, frame->chunks, rows, FirstImage(*frame, rows), first,
                               report)) {
    return RESULT_BAD_CALL;
  }
  return WriteSecondImage(device, first, second, secondDesc, rows, frame, report) ? RESULT_OK
                                                                                  : RESULT_BAD_CALL;
}

}  // namespace

bool IsMultisampled(const SurfaceDesc& desc) {
  return desc.multiSampleType != PLATFORM_MULTISAMPLE_NONE;
}

bool ResolveIntoRenderTarget(PlatformDevice* device, PlatformSurface* surface,
                             const SurfaceDesc& desc, PlatformSurface** resolved,
                             ComposeReport* report) {
  *resolved = nullptr;
  PlatformSurface* made = nullptr;
  if (ReportedCreateRenderTarget(report, device, desc.format, desc.width, desc.height, &made) !=
      PLATFORM_D3D_OK) {
    return false;
  }
  if (ReportedCopySurface(report, device, surface, made) != PLATFORM_D3D_OK) {
    ReportedRelease(report, made);
    return false;
  }
  *resolved = made;
  return true;
}

int32_t ComposeThroughMultisampledTargets(PlatformDevice* device, PlatformSurface* first,
                                          const SurfaceDesc& firstDesc, PlatformSurface* second,
                                          const SurfaceDesc& secondDesc, const FrameRows& rows,
                                          const FrameBands& bands, ComposeReport* report) {
  MultisampledFrame frame{};
  const int32_t composed =
      ComposeThroughChunks(device, first, firstDesc, second, secondDesc, rows, &frame, report);
  ReleaseFrame(&frame, report);
  if (composed != RESULT_OK) return composed;
  return PaintMultisampledBands(device, first, firstDesc, rows.frame, bands, report)
             ? RESULT_OK
             : RESULT_LOCK_FAILED;
}
