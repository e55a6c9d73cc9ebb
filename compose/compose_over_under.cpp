#include "compose/compose_over_under.h"

#include "compose/bands.h"
#include "compose/compose_multisampled.h"
#include "compose/compose_on_device.h"
#include "compose/compose_report.h"
#include "compose/compose_through_system_memory.h"
#include "compose/compose_under_lock.h"
#include "compose/copy_rows_in_place.h"
#include "compose/copy_rows_on_cpu.h"
#include "compose/frame_rows.h"
#include "compose/layout.h"
#include "compose/row_map.h"
#include "compose/second_image_copy.h"
#include "fill/pixel_format.h"

namespace {

bool IsInverted(const Rect& r) { return r.right < r.left || r.bottom < r.top; }

// True when `r` lies wholly inside the surface: the device refuses to copy
// rows of a rectangle that does not, which would leave a half-made frame.
bool FitsSurface(PlatformSurface* surface, const Rect& r, SurfaceDesc* desc) {
  SurfaceGetDesc(surface, desc);
  return r.left >= 0 && r.top >= 0 && int64_t{r.right} <= int64_t{desc->width} &&
         int64_t{r.bottom} <= int64_t{desc->height};
}

bool AcceptInputs(PlatformDevice* device, PlatformSurface* first, const Rect* firstRect,
                  PlatformSurface* second, const Rect* secondRect, uint32_t top, uint32_t middle,
                  uint32_t bottom, SurfaceDesc* firstDesc, SurfaceDesc* secondDesc) {
  if (device == nullptr || first == nullptr || second == nullptr || firstRect == nullptr ||
      secondRect == nullptr) {
    return false;
  }
  const Rect& a = *firstRect;
  const Rect& b = *secondRect;
  if (IsInverted(a) || IsInverted(b)) return false;
  if (int64_t{a.right} - a.left != int64_t{b.right} - b.left) return false;
  const int64_t height = int64_t{a.bottom} - a.top;
  if (height != int64_t{b.bottom} - b.top) return false;
  if (height == 0 || height > ROW_MAP_CAPACITY) return false;
  if (uint64_t{top} + middle + bottom > uint64_t(height)) return false;
  if (!FitsSurface(first, a, firstDesc) || !FitsSurface(second, b, secondDesc)) return false;
  return firstDesc->format == secondDesc->format;
}

// Smallest c with c x divisor >= dividend; `start` when the divisor is 0.
uint32_t CeilDivide(uint32_t dividend, uint32_t divisor, uint32_t start) {
  if (divisor == 0) return start;
  return dividend / divisor + (dividend % divisor != 0 ? 1 : 0);
}

// Where each image goes. The first image moves inside its own surface: rows
// below the crossover c read from rows at or below themselves and rows above
// it from rows above themselves; c is the first row r of its target with
// map[r] >= r, found with one division rounded up.
FrameRows PlanFrameRows(const uint32_t* map, const Rect& frame, const Rect& second,
                        const OverUnderLayout& layout, uint32_t height, uint32_t leftOnTop,
                        uint32_t topBlackLines) {
  FrameRows rows{map, frame, second, 0, 0, 0, 0, 0};
  if (leftOnTop != 0) {
    rows.firstStart = topBlackLines;
    rows.firstEnd = layout.middleStart;
    rows.crossover = CeilDivide(height * topBlackLines, height - layout.upperRows, rows.firstStart);
    rows.secondStart = layout.lowerStart;
    rows.secondEnd = layout.bottomStart;
  } else {
    rows.firstStart = layout.lowerStart;
    rows.firstEnd = layout.bottomStart;
    rows.crossover =
        CeilDivide(rows.firstStart * height, height - layout.lowerRows, rows.firstStart);
    rows.secondStart = topBlackLines;
    rows.secondEnd = layout.middleStart;
  }
  return rows;
}

// How the bands stand once the image rows are written.
struct BandWork {
  bool painted;         // painted under the composition's lock, answering `result`
  BandLocking locking;  // otherwise, how PaintBlackBands reaches the first surface
  int32_t result;
};

// Composes by what the surfaces allow, for runtimes that refuse a copy
// within one surface and for one surface holding both eyes: under the locks
// where the first surface locks (the bands then painted under the same
// lock), else on the device, else from a system-memory copy of the whole
// first surface. The report names the last way tried.
int32_t ComposeBySurfaceKind(PlatformDevice* device, PlatformSurface* first,
                             const SurfaceDesc& firstDesc, PlatformSurface* second,
                             const SurfaceDesc& secondDesc, const FrameRows& rows,
                             const FrameBands& bands, BandWork* work, ComposeReport* report) {
  CompositionOutcome outcome = NOT_THIS_WAY;
  const uint32_t bytesPerPixel = BytesPerPixel(firstDesc.format);
  if (bytesPerPixel != 0) {
    report->way = WAY_UNDER_LOCK;
    outcome = ComposeUnderLock(device, first, firstDesc, second, secondDesc, rows, bytesPerPixel,
                               bands, &work->result, report);
    work->painted = outcome != NOT_THIS_WAY;
    if (outcome == NOT_THIS_WAY) work->locking = BANDS_NO_LOCK;
  }
  if (outcome == NOT_THIS_WAY) {
    report->way = WAY_ON_DEVICE;
    outcome = ComposeOnDevice(device, first, firstDesc, second, secondDesc, rows, report);
  }
  if (outcome == NOT_THIS_WAY) {
    report->way = WAY_THROUGH_SYSTEM_MEMORY;
    outcome =
        ComposeThroughSystemMemory(device, first, firstDesc, second, secondDesc, rows, report);
  }
  return outcome == COMPOSED ? RESULT_OK : RESULT_BAD_CALL;
}

// The second image written again after a copy of it was refused, the first
// image being in place already.
int32_t RewriteSecondImage(PlatformDevice* device, PlatformSurface* first,
                           const SurfaceDesc& firstDesc, PlatformSurface* second,
                           const SurfaceDesc& secondDesc, const FrameRows& rows,
                           ComposeReport* report) {
  const uint32_t bytesPerPixel = BytesPerPixel(firstDesc.format);
  LockedPixels into{};
  LockedPixels from{};
  // Surfaces that both lock: the processor copies it.
  if (bytesPerPixel != 0 && LockPixelsForReading(second, bytesPerPixel, &from, report)) {
    const bool locked = LockPixels(first, bytesPerPixel, &into, report);
    if (locked) {
      CopyMappedRowsOnCpu(from, rows.second, into, rows, rows.secondStart, rows.secondEnd);
      SurfaceUnlock(first);
    }
    SurfaceUnlock(second);
    if (locked) return RESULT_OK;
  }
  SecondImageCopy copy{};
  const bool written =
      PrepareSecondImageCopy(device, firstDesc, second, secondDesc, rows, &copy, report) &&
      WriteSecondImageCopy(device, first, rows, copy, report);
  ReleaseSecondImageCopy(&copy);
  return written ? RESULT_OK : RESULT_BAD_CALL;
}

// Writes every image row of the frame. Where the runtime takes copies within
// one surface, the frame is composed in place with them, one row a call;
// otherwise by what the surfaces allow. `work` tells what that left for the
// bands, and `report` the way.
int32_t ComposeImageRows(PlatformDevice* device, PlatformSurface* first,
                         const SurfaceDesc& firstDesc, PlatformSurface* second,
                         const SurfaceDesc& secondDesc, const FrameRows& rows,
                         const FrameBands& bands, BandWork* work, ComposeReport* report) {
  // A frame without columns or image rows has nothing to copy.
  const bool noFirstImage = rows.firstEnd == rows.firstStart;
  if (rows.frame.right == rows.frame.left || (noFirstImage && rows.secondEnd == rows.secondStart)) {
    // Bands alone: one lock for all of them.
    work->locking = BANDS_LOCK_ONCE;
    report->way = WAY_BANDS_ONLY;
    return RESULT_OK;
  }
  // Both eyes in overlapping rectangles of one surface: the second image
  // must be read as it was before the first one moved. And without a copy
  // within the surface first, nothing shows that the runtime is one that
  // takes the in-place calls and does them right.
  if ((second == first && SecondOverlapsFrame(rows)) || (noFirstImage && second != first)) {
    return ComposeBySurfaceKind(device, first, firstDesc, second, secondDesc, rows, bands, work,
                                report);
  }
  report->way = WAY_IN_PLACE;
  switch (CopyRowsInPlace(device, first, second, rows, report)) {
    case IN_PLACE_DONE:
      return RESULT_OK;
    case IN_PLACE_REFUSED_LATER:
      return RESULT_BAD_CALL;
    case IN_PLACE_SECOND_REFUSED:
      return RewriteSecondImage(device, first, firstDesc, second, secondDesc, rows, report);
    case IN_PLACE_REFUSED_FIRST:
      break;
  }
  return ComposeBySurfaceKind(device, first, firstDesc, second, secondDesc, rows, bands, work,
                              report);
}

// Writes the image rows from a multisampled second surface into a plain
// first one: the second surface is resolved once, whole, into a plain render
// target whose rows compose as those of any default-pool surface, since a
// row copied out of a multisampled surface costs a resolve of all of it. The
// way is the one the rows then take: none when the resolve is refused.
int32_t ComposeImageRowsFromMultisampled(PlatformDevice* device, PlatformSurface* first,
                                         const SurfaceDesc& firstDesc, PlatformSurface* second,
                                         const SurfaceDesc& secondDesc, const FrameRows& rows,
                                         const FrameBands& bands, BandWork* work,
                                         ComposeReport* report) {
  if (rows.frame.right == rows.frame.left || rows.secondEnd == rows.secondStart) {
    return ComposeImageRows(device, first, firstDesc, second, secondDesc, rows, bands, work,
                            report);
  }
  PlatformSurface* resolved = nullptr;
  if (!ResolveIntoRenderTarget(device, second, secondDesc, &resolved, report)) {
    return RESULT_BAD_CALL;
  }
  const SurfaceDesc resolvedDesc{secondDesc.format,           secondDesc.width,
                                 secondDesc.height,           PLATFORM_POOL_DEFAULT,
                                 PLATFORM_USAGE_RENDERTARGET, PLATFORM_MULTISAMPLE_NONE};
  const int32_t copied =
      ComposeImageRows(device, first, firstDesc, resolved, resolvedDesc, rows, bands, work, report);
  TemporarySurfaceRelease(resolved);
  return copied;
}

// Composes the checked frame with `map`, built for its key.
int32_t ComposeWithRowMap(PlatformDevice* device, PlatformSurface* first,
                          const SurfaceDesc& firstDesc, PlatformSurface* second,
                          const SurfaceDesc& secondDesc, const Rect& frame, const Rect& secondRect,
                          const uint32_t* map, uint32_t leftOnTop, uint32_t topBlackLines,
                          uint32_t midBlackLines, uint32_t bottomBlackLines,
                          ComposeReport* report) {
  const uint32_t height = static_cast<uint32_t>(frame.bottom - frame.top);
  const OverUnderLayout layout =
      ComputeOverUnderLayout(height, topBlackLines, midBlackLines, bottomBlackLines);
  const FrameRows rows =
      PlanFrameRows(map, frame, secondRect, layout, height, leftOnTop, topBlackLines);

  const FrameBands bands = PlanFrameBands(layout, topBlackLines, midBlackLines, bottomBlackLines);
  // A multisampled first surface is neither locked nor written by a copy
  // from a plain surface: it gets its whole frame, bands included, at once.
  if (IsMultisampled(firstDesc)) {
    return ComposeIntoMultisampled(device, first, firstDesc, second, secondDesc, rows, bands,
                                   report);
  }
  BandWork work{false, BANDS_LOCK_EACH, RESULT_OK};
  const int32_t copied =
      IsMultisampled(secondDesc)
          ? ComposeImageRowsFromMultisampled(device, first, firstDesc, second, secondDesc, rows,
                                             bands, &work, report)
          : ComposeImageRows(device, first, firstDesc, second, secondDesc, rows, bands, &work,
                             report);
  if (copied != RESULT_OK) return copied;
  if (work.painted) return work.result;
  return PaintBlackBands(device, first, firstDesc, frame, bands, work.locking, report);
}

// When every cached map is being read by compositions on other threads,
// this one builds its own on the stack, kept out of the usual path's frame.
__attribute__((noinline)) int32_t ComposeWithOwnRowMap(
    PlatformDevice* device, PlatformSurface* first, const SurfaceDesc& firstDesc,
    PlatformSurface* second, const SurfaceDesc& secondDesc, const Rect& frame,
    const Rect& secondRect, const RowMapKey& key, uint32_t leftOnTop, ComposeReport* report) {
  uint32_t map[ROW_MAP_CAPACITY];
  BuildOwnRowMap(key, map);
  return ComposeWithRowMap(device, first, firstDesc, second, secondDesc, frame, secondRect, map,
                           leftOnTop, key.topBlackLines, key.midBlackLines, key.bottomBlackLines,
                           report);
}

}  // namespace

int32_t ComposeOverUnder(PlatformDevice* device, PlatformSurface* first, const Rect* firstRect,
                         PlatformSurface* second, const Rect* secondRect, uint32_t leftOnTop,
                         uint32_t topBlackLines, uint32_t midBlackLines,
                         uint32_t bottomBlackLines) {
  ComposeReport report;
  return ComposeOverUnderReporting(device, first, firstRect, second, secondRect, leftOnTop,
                                   topBlackLines, midBlackLines, bottomBlackLines, &report);
}

int32_t ComposeOverUnderReporting(PlatformDevice* device, PlatformSurface* first,
                                  const Rect* firstRect, PlatformSurface* second,
                                  const Rect* secondRect, uint32_t leftOnTop,
                                  uint32_t topBlackLines, uint32_t midBlackLines,
                                  uint32_t bottomBlackLines, ComposeReport* report) {
  *report = ComposeReport{WAY_NONE, OPERATION_NONE, PLATFORM_D3D_OK, 0, 0};
  SurfaceDesc firstDesc{};
  SurfaceDesc secondDesc{};
  if (!AcceptInputs(device, first, firstRect, second, secondRect, topBlackLines, midBlackLines,
                    bottomBlackLines, &firstDesc, &secondDesc)) {
    return RESULT_REJECTED;
  }
  const Rect& frame = *firstRect;
  const RowMapKey key{topBlackLines,
                      bottomBlackLines,
                      midBlackLines,
                      static_cast<uint32_t>(frame.bottom - frame.top),
                      static_cast<uint32_t>(frame.top),
                      static_cast<uint32_t>(frame.left)};
  const RowMapLoan loan = BorrowRowMap(key);
  if (loan.map == nullptr) {
    return ComposeWithOwnRowMap(device, first, firstDesc, second, secondDesc, frame, *secondRect,
                                key, leftOnTop, report);
  }
  const int32_t result =
      ComposeWithRowMap(device, first, firstDesc, second, secondDesc, frame, *secondRect, loan.map,
                        leftOnTop, topBlackLines, midBlackLines, bottomBlackLines, report);
  ReturnRowMap(loan);
  return result;
}
