// The software device's draws: the quads of DeviceDrawRowRuns rasterised
// with Direct3D's rules (pixel centres at whole coordinates, top-left fill)
// and point sampling, from the same vertices the Windows backend hands the
// device.
#include <cmath>
#include <cstring>

#include "platform/row_runs.h"
#include "platform/software/software_host.h"

namespace {

// Empty rectangles pass, since left may equal right and top may equal bottom. The far edges are
// compared in 64 bits because the surface's size is unsigned.
bool RectWithin(const Rect& r, const PlatformSurface* surface) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
         int64_t{r.right} <= int64_t{surface->width} &&
         int64_t{r.bottom} <= int64_t{surface->height};
}

// The source must differ from the target, which also lets DrawQuad copy rows with memcpy, and the
// recorded size must be the surface's own, because RowRunQuad divides by it.
bool Drawable(const DrawnImage& image, const PlatformSurface* target) {
  const PlatformSurface* source = image.source;
  return source != nullptr && source != target && source->textureLevel &&
         source->format == target->format && image.map != nullptr &&
         image.sourceWidth == source->width && image.sourceHeight == source->height &&
         RectWithin(image.sourceRect, source) && RectWithin(image.frame, target) &&
         image.firstRow <= image.endRow &&
         int64_t{image.frame.top} + image.endRow <= int64_t{image.frame.bottom};
}

// The texel a coordinate samples, as point sampling with clamped addressing
// picks it.
uint32_t Texel(float coordinate, uint32_t size) {
  // RowRunQuad aims at texel centres, so rounding has half a texel of room: 0.4375 of 8 texels
  // gives 3.5, hence texel 3.
  const float scaled = std::floor(coordinate * static_cast<float>(size));
  // Written as a negation so that NaN also gives texel 0 and never reaches the cast.
  if (!(scaled > 0.0f)) return 0;
  return scaled >= static_cast<float>(size) ? size - 1 : static_cast<uint32_t>(scaled);
}

// Pixel centres c with from <= c < to: the top-left rule.
int64_t FirstCentre(float from) { return static_cast<int64_t>(std::ceil(from)); }

// Draws one quad whose texture coordinates vary with x alone along a row
// and with y alone down a column, as RowRunQuad's do.
void DrawQuad(PlatformDevice* device, PlatformSurface* target, const PlatformSurface* source,
              const DrawnVertex corners[4]) {
  const DrawnVertex& topLeft = corners[0];
  const DrawnVertex& bottomRight = corners[3];
  const float width = bottomRight.x - topLeft.x;
  const float height = bottomRight.y - topLeft.y;
  // An image of no width stops here, before the divisions by width and height.
  if (!(width > 0.0f) || !(height > 0.0f)) return;
  const size_t bytesPerPixel = SoftBytesPerPixel(target->format);
  // Edges at 9.5 and 13.5 give 10 and 14, so columns 10 to 13 are drawn and quads that share an
  // edge never draw a pixel twice.
  const int64_t left = FirstCentre(topLeft.x);
  const int64_t right = FirstCentre(bottomRight.x);
  const bool partly =
      device->drawsIntoMultisampledPartly && target->multiSampleType != PLATFORM_MULTISAMPLE_NONE;
  const auto u = [&](int64_t x) {
    return topLeft.u + (static_cast<float>(x) - topLeft.x) * ((bottomRight.u - topLeft.u) / width);
  };
  const uint32_t firstColumn = Texel(u(left), source->width);
  const uint32_t lastColumn = Texel(u(right - 1), source->width);
  // Columns that step by one texel a pixel from end to end step so all along.
  const bool oneToOne = int64_t{lastColumn} - firstColumn == right - 1 - left;
  for (int64_t y = FirstCentre(topLeft.y); y < FirstCentre(bottomRight.y); ++y) {
    if (y < 0 || y >= int64_t{target->height}) continue;
    // For three rows from source row 10 with step 2, both rectangles at top 0 and a source 100
    // high, v runs from 0.095 to 0.155 while y runs from -0.5 to 2.5. Rows 0, 1 and 2 then sample
    // 10.5, 12.5 and 14.5, which are texels 10, 12 and 14.
    const float v =
        topLeft.v + (static_cast<float>(y) - topLeft.y) * ((bottomRight.v - topLeft.v) / height);
    const uint8_t* from =
        SoftSurfaceRow(const_cast<PlatformSurface*>(source), Texel(v, source->height));
    uint8_t* into = SoftSurfaceRow(target, static_cast<uint32_t>(y));
    // A whole-row copy has no per-pixel test, so it needs every column inside the target and none
    // to be skipped.
    if (oneToOne && !partly && left >= 0 && right <= int64_t{target->width}) {
      std::memcpy(into + left * bytesPerPixel, from + firstColumn * bytesPerPixel,
                  static_cast<size_t>(right - left) * bytesPerPixel);
      continue;
    }
    for (int64_t x = left; x < right; ++x) {
      // A partly written multisampled target keeps only columns that are multiples of 4, the same
      // pattern SurfaceUnlock leaves.
      if (x < 0 || x >= int64_t{target->width} || (partly && x % 4 != 0)) continue;
      std::memcpy(into + x * bytesPerPixel, from + Texel(u(x), source->width) * bytesPerPixel,
                  bytesPerPixel);
    }
  }
}

// Does no clipping: the caller must have passed the rectangle through RectWithin. Row padding
// stays untouched.
void ClearRect(PlatformSurface* target, const Rect& r) {
  const size_t bytesPerPixel = SoftBytesPerPixel(target->format);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    std::memset(SoftSurfaceRow(target, static_cast<uint32_t>(y)) + r.left * bytesPerPixel, 0,
                static_cast<size_t>(r.right - r.left) * bytesPerPixel);
  }
}

}  // namespace

bool SurfaceIsSampledTextureLevel(PlatformSurface* surface) {
  return surface != nullptr && surface->textureLevel &&
         (surface->pool == PLATFORM_POOL_DEFAULT || surface->pool == PLATFORM_POOL_MANAGED);
}

// A pure device does not answer queries for most of its states; DeviceDrawRowRuns refuses such a
// device too.
bool DeviceReportsStates(PlatformDevice* device) {
  return device != nullptr && !device->pureDevice;
}

int32_t DeviceDrawRowRuns(PlatformDevice* device, PlatformSurface* target, const DrawnImage* images,
                          uint32_t imageCount, const Rect* blackRects, uint32_t blackRectCount,
                          bool* targetWritten) {
  // Cleared before any test, so every refusal that follows leaves it false.
  if (targetWritten != nullptr) *targetWritten = false;
  if (device == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  // Counts refused calls as well.
  ++device->drawCalls;
  bool usable = !device->pureDevice && !device->refuseDraws && target != nullptr &&
                targetWritten != nullptr && (images != nullptr || imageCount == 0) &&
                (blackRects != nullptr || blackRectCount == 0) &&
                (target->usage & PLATFORM_USAGE_RENDERTARGET) != 0 &&
                target->pool == PLATFORM_POOL_DEFAULT && !target->locked;
  // Everything is checked before the first pixel is written, so a bad image late in the list
  // leaves the target unchanged. The loop condition also keeps Drawable from seeing a null target.
  for (uint32_t i = 0; usable && i < imageCount; ++i) usable = Drawable(images[i], target);
  for (uint32_t i = 0; usable && i < blackRectCount; ++i) {
    usable = RectWithin(blackRects[i], target);
  }
  // The bands are cleared first, by a Clear the device may refuse.
  if (usable && blackRectCount != 0) {
    ++device->clearCalls;
    usable = !device->refuseClears;
  }
  if (!usable) return PLATFORM_D3DERR_INVALIDCALL;
  // Records the device as the target's writer, so the next lock granted on it counts as a wait.
  SoftSurfaceMarkDrawn(target, device);
  // Black goes down first, so an image that overlaps a band stays visible.
  for (uint32_t i = 0; i < blackRectCount; ++i) ClearRect(target, blackRects[i]);
  for (uint32_t i = 0; i < imageCount; ++i) {
    const DrawnImage& image = images[i];
    // Each run holds at least one row, so the loop always advances, and an image adds as many
    // quads as CountRowRuns reports for it.
    for (uint32_t row = image.firstRow; row < image.endRow;) {
      const RowRun run = RowRunAt(image, row);
      DrawnVertex corners[4];
      RowRunQuad(image, run, corners);
      DrawQuad(device, target, image.source, corners);
      ++device->quadsDrawn;
      row += run.rows;
    }
  }
  *targetWritten = true;
  return PLATFORM_D3D_OK;
}
