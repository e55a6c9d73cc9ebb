#include "compose/copy_rows_through_temporary.h"

namespace {

// Rectangles handed to one CopyRects call: few enough to sit on the stack.
constexpr uint32_t kRowsPerGather = 128;

// Writes frame rows `start` .. `end` - 1 from `sourceRect` of `source`.
bool CopyRows(PlatformDevice* device, PlatformSurface* source, const Rect& sourceRect,
              PlatformSurface* first, const FrameRows& rows, uint32_t start, uint32_t end) {
  for (uint32_t r = start; r < end; ++r) {
    if (CopyImageRow(device, source, sourceRect, rows.map[r], first, rows.frame, r) !=
        PLATFORM_D3D_OK) {
      return false;
    }
  }
  return true;
}

// Gathers the first image's source rows into `squeezed`, row i of it taking
// the source row of frame row firstStart + i.
bool GatherFirstImage(PlatformDevice* device, PlatformSurface* first, const FrameRows& rows,
                      PlatformSurface* squeezed) {
  Rect sources[kRowsPerGather];
  Point targets[kRowsPerGather];
  for (uint32_t r = rows.firstStart; r < rows.firstEnd;) {
    uint32_t count = 0;
    for (; count < kRowsPerGather && r < rows.firstEnd; ++count, ++r) {
      const int32_t y = rows.frame.top + static_cast<int32_t>(rows.map[r]);
      sources[count] = Rect{rows.frame.left, y, rows.frame.right, y + 1};
      targets[count] = Point{0, static_cast<int32_t>(r - rows.firstStart)};
    }
    if (DeviceCopyRects(device, first, sources, count, squeezed, targets) != PLATFORM_D3D_OK) {
      return false;
    }
  }
  return true;
}

// The first image through a surface of its own rows, written back at once.
// False, with `first` unchanged, when the runtime refuses any step.
bool SqueezeFirstImage(PlatformDevice* device, PlatformSurface* first, const SurfaceDesc& firstDesc,
                       const FrameRows& rows) {
  const uint32_t width = static_cast<uint32_t>(rows.frame.right - rows.frame.left);
  const uint32_t count = rows.firstEnd - rows.firstStart;
  if (count == 0) return true;
  PlatformSurface* squeezed = nullptr;
  if (DeviceCreateTemporarySurface(device, firstDesc.format, width, count, &squeezed) !=
      PLATFORM_D3D_OK) {
    return false;
  }
  bool done = GatherFirstImage(device, first, rows, squeezed);
  if (done) {
    const Rect whole{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(count)};
    const Point at{rows.frame.left, rows.frame.top + static_cast<int32_t>(rows.firstStart)};
    done = DeviceCopyRect(device, squeezed, &whole, first, &at) == PLATFORM_D3D_OK;
  }
  TemporarySurfaceRelease(squeezed);
  return done;
}

}  // namespace

int32_t ComposeThroughTemporary(PlatformDevice* device, PlatformSurface* first,
                                const SurfaceDesc& firstDesc, PlatformSurface* second,
                                const FrameRows& rows) {
  if (second == first || !SqueezeFirstImage(device, first, firstDesc, rows)) {
    return CopyRowsThroughTemporary(device, first, firstDesc, second, rows);
  }
  CopySecondImageRows(device, first, second, rows);
  return RESULT_OK;
}

int32_t CopyRowsThroughTemporary(PlatformDevice* device, PlatformSurface* first,
                                 const SurfaceDesc& firstDesc, PlatformSurface* second,
                                 const FrameRows& rows) {
  PlatformSurface* copy = nullptr;
  if (DeviceCreateTemporarySurface(device, firstDesc.format, firstDesc.width, firstDesc.height,
                                   &copy) != PLATFORM_D3D_OK) {
    return RESULT_BAD_CALL;
  }
  // Every row now reads from a surface the copies do not write, so the order
  // of the rows no longer matters.
  PlatformSurface* secondSource = second == first ? copy : second;
  const bool done =
      DeviceCopySurface(device, first, copy) == PLATFORM_D3D_OK &&
      CopyRows(device, copy, rows.frame, first, rows, rows.firstStart, rows.firstEnd) &&
      CopyRows(device, secondSource, rows.second, first, rows, rows.secondStart, rows.secondEnd);
  TemporarySurfaceRelease(copy);
  return done ? RESULT_OK : RESULT_BAD_CALL;
}
