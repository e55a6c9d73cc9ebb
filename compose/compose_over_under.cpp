#include "compose/compose_over_under.h"

#include "compose/bands.h"
#include "compose/layout.h"
#include "compose/row_map.h"

namespace {

bool IsInverted(const Rect& r) { return r.right < r.left || r.bottom < r.top; }

// True when `r` lies wholly inside the surface: the device refuses to copy
// rows of a rectangle that does not, which would leave a half-made frame.
bool FitsSurface(PlatformSurface* surface, const Rect& r, uint32_t* format) {
  SurfaceDesc desc{};
  SurfaceGetDesc(surface, &desc);
  *format = desc.format;
  return r.left >= 0 && r.top >= 0 && int64_t{r.right} <= int64_t{desc.width} &&
         int64_t{r.bottom} <= int64_t{desc.height};
}

bool AcceptInputs(PlatformDevice* device, PlatformSurface* first, const Rect* firstRect,
                  PlatformSurface* second, const Rect* secondRect, uint32_t top, uint32_t middle,
                  uint32_t bottom) {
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
  uint32_t firstFormat = 0;
  uint32_t secondFormat = 0;
  if (!FitsSurface(first, a, &firstFormat) || !FitsSurface(second, b, &secondFormat)) return false;
  return firstFormat == secondFormat;
}

// Copies image row `sourceRow` of `sourceRect` in `source` to frame row
// `frameRow` of `frame` in `destination`.
void CopyImageRow(PlatformDevice* device, PlatformSurface* source, const Rect& sourceRect,
                  uint32_t sourceRow, PlatformSurface* destination, const Rect& frame,
                  uint32_t frameRow) {
  const int32_t y = sourceRect.top + static_cast<int32_t>(sourceRow);
  const Rect row{sourceRect.left, y, sourceRect.right, y + 1};
  const Point to{frame.left, frame.top + static_cast<int32_t>(frameRow)};
  DeviceCopyRect(device, source, &row, destination, &to);
}

// Smallest c with c x divisor >= dividend; `start` when the divisor is 0.
uint32_t CeilDivide(uint32_t dividend, uint32_t divisor, uint32_t start) {
  if (divisor == 0) return start;
  return dividend / divisor + (dividend % divisor != 0 ? 1 : 0);
}

}  // namespace

int32_t ComposeOverUnder(PlatformDevice* device, PlatformSurface* first, const Rect* firstRect,
                         PlatformSurface* second, const Rect* secondRect, uint32_t leftOnTop,
                         uint32_t topBlackLines, uint32_t midBlackLines,
                         uint32_t bottomBlackLines) {
  if (!AcceptInputs(device, first, firstRect, second, secondRect, topBlackLines, midBlackLines,
                    bottomBlackLines)) {
    return RESULT_REJECTED;
  }
  const Rect& frame = *firstRect;
  const Rect& other = *secondRect;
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

  // The first image moves inside its own surface. Rows below the crossover c
  // read from rows at or below themselves and rows above it from rows above
  // themselves: c is the first row r of the target with map[r] >= r, found
  // with one division rounded up. Copying downward from c - 1 and then upward
  // from c never reads a row this pass has already rewritten.
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t crossover = 0;
  if (leftOnTop != 0) {
    start = topBlackLines;
    end = layout.middleStart;
    crossover = CeilDivide(height * topBlackLines, height - layout.upperRows, start);
  } else {
    start = layout.lowerStart;
    end = layout.bottomStart;
    crossover = CeilDivide(start * height, height - layout.lowerRows, start);
  }
  for (uint32_t r = crossover; r > start; --r) {
    CopyImageRow(device, first, frame, map[r - 1], first, frame, r - 1);
  }
  for (uint32_t r = crossover; r < end; ++r) {
    CopyImageRow(device, first, frame, map[r], first, frame, r);
  }

  // The second image fills the other half from its own surface.
  const uint32_t otherStart = leftOnTop != 0 ? layout.lowerStart : topBlackLines;
  const uint32_t otherEnd = leftOnTop != 0 ? layout.bottomStart : layout.middleStart;
  for (uint32_t r = otherStart; r < otherEnd; ++r) {
    CopyImageRow(device, second, other, map[r], first, frame, r);
  }

  return PaintBlackBands(first, frame, layout, topBlackLines, midBlackLines, bottomBlackLines);
}
