#include "compose/compose_over_under.h"

#include "compose/bands.h"
#include "compose/compose_drawn.h"
#include "compose/compose_multisampled.h"
#include "compose/compose_multisampled_in_place.h"
#include "compose/compose_on_device.h"
#include "compose/compose_report.h"
#include "compose/compose_through_system_memory.h"
#include "compose/compose_under_lock.h"
#include "compose/composition_ways.h"
#include "compose/copy_rows_in_place.h"
#include "compose/copy_rows_on_cpu.h"
#include "compose/frame_rows.h"
#include "compose/layout.h"
#include "compose/multisampled_bands.h"
#include "compose/reported_calls.h"
#include "compose/row_map.h"
#include "compose/second_image_copy.h"
#include "fill/pixel_format.h"

namespace {

bool IsInverted(const Rect& r) { return r.right < r.left || r.bottom < r.top; }

// True when `r` lies wholly inside the surface: the device refuses to copy
// rows of a rectangle that does not, which would leave a half-made frame.
bool FitsSurface(PlatformSurface* surface, const Rect& r, SurfaceDesc* desc,
                 ComposeReport* report) {
  ReportedGetDesc(report, surface, desc);
  return r.left >= 0 && r.top >= 0 && int64_t{r.right} <= int64_t{desc->width} &&
         int64_t{r.bottom} <= int64_t{desc->height};
}

bool AcceptInputs(PlatformDevice* device, PlatformSurface* first, const Rect* firstRect,
                  PlatformSurface* second, const Rect* secondRect, uint32_t top, uint32_t middle,
                  uint32_t bottom, SurfaceDesc* firstDesc, SurfaceDesc* secondDesc,
                  ComposeReport* report) {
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
  if (!FitsSurface(first, a, firstDesc, report) || !FitsSurface(second, b, secondDesc, report)) {
    return false;
  }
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

// One frame as the ways see it.
struct FrameJob {
  PlatformDevice* device;
  PlatformSurface* first;
  SurfaceDesc firstDesc;
  PlatformSurface* second;
  SurfaceDesc secondDesc;
  FrameRows rows;
  FrameBands bands;
};

// The bands, when a way painted them itself, and their answer.
struct BandWork {
  bool painted;
  int32_t result;
};

bool InDeviceMemory(const SurfaceDesc& desc) { return desc.pool == PLATFORM_POOL_DEFAULT; }

// The second image written by the processor, from under a lock of the
// second surface into one of the first.
bool RewriteSecondImageUnderLocks(const FrameJob& job, ComposeReport* report) {
  const uint32_t bytesPerPixel = BytesPerPixel(job.firstDesc.format);
  LockedPixels into{};
  LockedPixels from{};
  if (bytesPerPixel == 0 ||
      !LockPixelsForReading(job.second, job.secondDesc.pool, bytesPerPixel, &from, report)) {
    return false;
  }
  const bool locked = LockPixels(job.first, job.firstDesc.pool, bytesPerPixel, &into, report);
  if (locked) {
    CopyMappedRowsOnCpu(from, job.rows.second, into, job.rows, job.rows.secondStart,
                        job.rows.secondEnd);
    ReportedUnlock(report, job.first);
  }
  ReportedUnlock(report, job.second);
  return locked;
}

// The second image written by the copies PrepareSecondImageCopy picks.
bool RewriteSecondImageByCopies(const FrameJob& job, ComposeReport* report) {
  SecondImageCopy copy{};
  const bool written = PrepareSecondImageCopy(job.device, job.firstDesc, job.second, job.secondDesc,
                                              job.rows, &copy, report) &&
                       WriteSecondImageCopy(job.device, job.first, job.rows, copy, report);
  ReleaseSecondImageCopy(&copy, report);
  return written;
}

// The second image written again after a copy of it was refused, the first
// image being in place already: by the processor first where neither
// surface is in the device's memory, else by copies first.
CompositionOutcome RewriteSecondImage(const FrameJob& job, ComposeReport* report) {
  const bool written =
      !InDeviceMemory(job.firstDesc) && !InDeviceMemory(job.secondDesc)
          ? RewriteSecondImageUnderLocks(job, report) || RewriteSecondImageByCopies(job, report)
          : RewriteSecondImageByCopies(job, report) || RewriteSecondImageUnderLocks(job, report);
  return written ? COMPOSED : COMPOSE_FAILED;
}

// The frame in place: the rows copied within the first surface, one a call.
CompositionOutcome ComposeInPlace(const FrameJob& job, ComposeReport* report) {
  switch (CopyRowsInPlace(job.device, job.first, job.second, job.rows, report)) {
    case IN_PLACE_DONE:
      return COMPOSED;
    case IN_PLACE_REFUSED_FIRST:
      return NOT_THIS_WAY;
    case IN_PLACE_SECOND_REFUSED:
      return RewriteSecondImage(job, report);
    case IN_PLACE_REFUSED_LATER:
      break;
  }
  return COMPOSE_FAILED;
}

// Composes the frame by `way`: NOT_THIS_WAY, with nothing written, when the
// surfaces or the runtime do not allow it. A way that paints the bands
// itself says so in `work`.
CompositionOutcome TryWay(CompositionWay way, const FrameJob& job, BandWork* work,
                          ComposeReport* report) {
  const bool multisampled = IsMultisampled(job.firstDesc);
  switch (way) {
    case WAY_BANDS_ONLY:
      // A multisampled surface takes no lock: its bands are cleared.
      if (multisampled) {
        work->painted = true;
        const bool painted = job.rows.frame.right == job.rows.frame.left ||
                             PaintMultisampledBands(job.device, job.first, job.firstDesc,
                                                    job.rows.frame, job.bands, report);
        work->result = painted ? RESULT_OK : RESULT_LOCK_FAILED;
      }
      return COMPOSED;
    case WAY_IN_PLACE:
      return ComposeInPlace(job, report);
    case WAY_ON_DEVICE:
      return ComposeOnDevice(job.device, job.first, job.firstDesc, job.second, job.secondDesc,
                             job.rows, report);
    case WAY_UNDER_LOCK: {
      const uint32_t bytesPerPixel = BytesPerPixel(job.firstDesc.format);
      if (bytesPerPixel == 0) return NOT_THIS_WAY;
      const CompositionOutcome outcome =
          ComposeUnderLock(job.device, job.first, job.firstDesc, job.second, job.secondDesc,
                           job.rows, bytesPerPixel, job.bands, &work->result, report);
      work->painted = outcome != NOT_THIS_WAY;
      return outcome;
    }
    case WAY_THROUGH_SYSTEM_MEMORY:
      return ComposeThroughSystemMemory(job.device, job.first, job.firstDesc, job.second,
                                        job.secondDesc, job.rows, report);
    case WAY_MULTISAMPLED_IN_PLACE: {
      const CompositionOutcome outcome =
          ComposeMultisampledInPlace(job.device, job.first, job.firstDesc, job.second,
                                     job.secondDesc, job.rows, job.bands, &work->result, report);
      work->painted = outcome == COMPOSED;
      return outcome;
    }
    case WAY_THROUGH_MULTISAMPLED_TARGET:
      work->painted = true;
      work->result =
          ComposeThroughMultisampledTargets(job.device, job.first, job.firstDesc, job.second,
                                            job.secondDesc, job.rows, job.bands, report);
      // Its image rows are written, or the frame cannot be made.
      return work->result == RESULT_BAD_CALL ? COMPOSE_FAILED : COMPOSED;
    case WAY_DRAWN: {
      bool bandsPainted = false;
      const CompositionOutcome outcome =
          ComposeDrawn(job.device, job.first, job.firstDesc, job.second, job.secondDesc, job.rows,
                       job.bands, &bandsPainted, report);
      // A multisampled surface takes no lock: bands the draw left are cleared.
      if (outcome == COMPOSED && (bandsPainted || multisampled)) {
        work->painted = true;
        work->result = bandsPainted || PaintMultisampledBands(job.device, job.first, job.firstDesc,
                                                              job.rows.frame, job.bands, report)
                           ? RESULT_OK
                           : RESULT_LOCK_FAILED;
      }
      return outcome;
    }
    case WAY_NONE:
    case WAY_IN_PLACE_THEN_MULTISAMPLED_TARGET:
      break;
  }
  return NOT_THIS_WAY;
}

// How the bands are reached when the way that wrote the rows left them: a
// surface in the device's memory is locked only where the device can
// neither clear nor copy black into a band; others are filled under locks,
// as the fill does, unless the way found that the surface does not lock.
BandLocking BandLockingAfter(CompositionWay way, const SurfaceDesc& firstDesc) {
  if (InDeviceMemory(firstDesc)) return BANDS_LOCK_LAST;
  switch (way) {
    case WAY_BANDS_ONLY:
      return BANDS_LOCK_ONCE;
    case WAY_IN_PLACE:
      return BANDS_LOCK_EACH;
    default:
      return BANDS_NO_LOCK;
  }
}

FrameShape ShapeOf(const FrameJob& job) {
  const FrameRows& rows = job.rows;
  const bool oneSurface = job.second == job.first;
  const bool firstImageRows = rows.firstEnd != rows.firstStart;
  const bool imageRows =
      rows.frame.right != rows.frame.left && (firstImageRows || rows.secondEnd != rows.secondStart);
  return FrameShape{imageRows, firstImageRows, oneSurface, oneSurface && SecondOverlapsFrame(rows),
                    false};
}

// Composes the frame by the first of its ways that the surfaces and the
// runtime allow, then paints the bands the way left. The report names the
// way that wrote the rows, or the last one tried.
int32_t ComposeByPlannedWays(const FrameJob& job, ComposeReport* report) {
  const CompositionWays ways = PlanCompositionWays(job.firstDesc, job.secondDesc, ShapeOf(job));
  BandWork work{false, RESULT_OK};
  CompositionOutcome outcome = NOT_THIS_WAY;
  for (uint32_t i = 0; i < ways.count && outcome == NOT_THIS_WAY; ++i) {
    report->way = ways.ways[i];
    outcome = TryWay(ways.ways[i], job, &work, report);
  }
  if (outcome != COMPOSED) return RESULT_BAD_CALL;
  if (work.painted) return work.result;
  return PaintBlackBands(job.device, job.first, job.firstDesc, job.rows.frame, job.bands,
                         BandLockingAfter(report->way, job.firstDesc), report);
}

// Composes a plain first surface from a multisampled second one: that is
// resolved once, whole, into a plain render target whose rows compose as
// those of any default-pool surface, since a row copied out of a
// multisampled surface costs a resolve of all of it. The way is the one the
// rows then take: none when the resolve is refused.
int32_t ComposeFromMultisampled(FrameJob job, ComposeReport* report) {
  if (job.rows.frame.right == job.rows.frame.left || job.rows.secondEnd == job.rows.secondStart) {
    return ComposeByPlannedWays(job, report);
  }
  PlatformSurface* resolved = nullptr;
  if (!ResolveIntoRenderTarget(job.device, job.second, job.secondDesc, &resolved, report)) {
    return RESULT_BAD_CALL;
  }
  job.second = resolved;
  job.secondDesc =
      SurfaceDesc{job.secondDesc.format, job.secondDesc.width,        job.secondDesc.height,
                  PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, PLATFORM_MULTISAMPLE_NONE};
  const int32_t composed = ComposeByPlannedWays(job, report);
  ReportedRelease(report, resolved);
  return composed;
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

  const FrameJob job{device,
                     first,
                     firstDesc,
                     second,
                     secondDesc,
                     rows,
                     PlanFrameBands(layout, topBlackLines, midBlackLines, bottomBlackLines)};
  // A multisampled first surface reads a multisampled second one itself.
  if (!IsMultisampled(firstDesc) && IsMultisampled(secondDesc)) {
    return ComposeFromMultisampled(job, report);
  }
  return ComposeByPlannedWays(job, report);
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
                    bottomBlackLines, &firstDesc, &secondDesc, report)) {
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
