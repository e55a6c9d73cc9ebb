#include "compose/compose_over_under.h"

#include "compose/bands.h"
#include "compose/copy_rows_in_place.h"
#include "compose/copy_rows_through_temporary.h"
#include "compose/frame_rows.h"
#include "compose/layout.h"
#include "compose/move_rows_under_lock.h"
#include "compose/row_map.h"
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
                  uint32_t bottom, SurfaceDesc* firstDesc) {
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
  SurfaceDesc secondDesc{};
  if (!FitsSurface(first, a, firstDesc) || !FitsSurface(second, b, &secondDesc)) return false;
  return firstDesc->format == secondDesc.format;
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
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

// Writes every image row of the frame, the first way the runtime allows:
// copies within the surface, else moves under a lock, else a temporary copy.
int32_t ComposeImageRows(PlatformDevice* device, PlatformSurface* first,
                         const SurfaceDesc& firstDesc, PlatformSurface* second,
                         const FrameRows& rows) {
  // A frame without columns has nothing to copy.
  if (rows.frame.right == rows.frame.left) return RESULT_OK;
  // Both eyes in overlapping rectangles of one surface: the second image
  // must be read as it was before the first one moved.
  if (second == first && Overlap(rows.frame, rows.second)) {
    return CopyRowsThroughTemporary(device, first, firstDesc, second, rows);
  }
  switch (CopyRowsInPlace(device, first, second, rows)) {
    case IN_PLACE_DONE:
      return RESULT_OK;
    case IN_PLACE_REFUSED_LATER:
      return RESULT_BAD_CALL;
    case IN_PLACE_REFUSED_FIRST:
      break;
  }
  const uint32_t bytesPerPixel = BytesPerPixel(firstDesc.format);
  if (bytesPerPixel != 0 && MoveRowsUnderLock(first, second, rows, bytesPerPixel)) {
    if (second != first) {
      for (uint32_t r = rows.secondStart; r < rows.secondEnd; ++r) {
        CopyImageRow(device, second, rows.second, rows.map[r], first, rows.frame, r);
      }
    }
    return RESULT_OK;
  }
  return CopyRowsThroughTemporary(device, first, firstDesc, second, rows);
}

}  // namespace

int32_t ComposeOverUnder(PlatformDevice* device, PlatformSurface* first, const Rect* firstRect,
                         PlatformSurface* second, const Rect* secondRect, uint32_t leftOnTop,
                         uint32_t topBlackLines, uint32_t midBlackLines,
                         uint32_t bottomBlackLines) {
  SurfaceDesc firstDesc{};
  if (!AcceptInputs(device, first, firstRect, second, secondRect, topBlackLines, midBlackLines,
                    bottomBlackLines, &firstDesc)) {
    return RESULT_REJECTED;
  }
  const Rect& frame = *firstRect;
  const uint32_t height = static_cast<uint32_t>(frame.bottom - frame.top);

  const RowMapKey key{topBlackLines,
                      bottomBlackLines,
                      midBlackLines,
                      height,
                      static_cast<uint32_t>(frame.top),
                      static_cast<uint32_t>(frame.left)};
  const uint32_t* map = PrepareRowMap(key);
  const OverUnderLayout layout =
      ComputeOverUnderLayout(height, topBlackLines, midBlackLines, bottomBlackLines);
  const FrameRows rows =
      PlanFrameRows(map, frame, *secondRect, layout, height, leftOnTop, topBlackLines);

  const int32_t copied = ComposeImageRows(device, first, firstDesc, second, rows);
  if (copied != RESULT_OK) return copied;
  return PaintBlackBands(first, frame, layout, topBlackLines, midBlackLines, bottomBlackLines);
}
