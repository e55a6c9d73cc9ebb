/*
 * Builds the expected frame in a buffer of its own, for tests to compare with what the display
 * hook left in the first surface. ReferenceOverUnder gives each frame row to the upper image, the
 * lower image or a band, and ReferenceSourceRow picks the row to copy. The inputs are never
 * written, so row order cannot affect the result.
 */
#include "tests/support/reference_frame.h"

#include <cstring>

// The 64-bit product cannot wrap. `rows` must not be zero; with i below `rows` the result stays
// below `height`: row 516 of 517 at height 1080 gives 1077.
uint32_t ReferenceSourceRow(uint32_t i, uint32_t rows, uint32_t height) {
  return static_cast<uint32_t>(uint64_t{i} * height / rows);
}

// Size comes from `firstRect` alone, so `secondRect` must be as large and both images must share a
// pixel size. The bands together must not exceed the height, or the unsigned subtraction wraps.
SurfaceImage ReferenceOverUnder(const SurfaceImage& first, const Rect& firstRect,
                                const SurfaceImage& second, const Rect& secondRect,
                                const FrameSettings& settings, bool bandsPainted) {
  SurfaceImage out = first;
  const uint32_t width = static_cast<uint32_t>(firstRect.right - firstRect.left);
  const uint32_t height = static_cast<uint32_t>(firstRect.bottom - firstRect.top);
  const uint32_t images = height - settings.top - settings.middle - settings.bottom;
  const uint32_t upper = images / 2;
  // An odd row goes to the lower half: 1035 image rows split into 517 and 518.
  const uint32_t lower = images - upper;
  const size_t rowBytes = size_t{width} * first.bytesPerPixel;

  auto destination = [&](uint32_t r) {
    return out.bytes.data() + size_t(first.pitch) * (uint32_t(firstRect.top) + r) +
           size_t(firstRect.left) * first.bytesPerPixel;
  };
  auto copyRow = [&](const SurfaceImage& from, const Rect& rect, uint32_t sourceRow, uint32_t r) {
    const uint8_t* source = from.bytes.data() +
                            size_t(from.pitch) * (uint32_t(rect.top) + sourceRow) +
                            size_t(rect.left) * from.bytesPerPixel;
    std::memcpy(destination(r), source, rowBytes);
  };

  const SurfaceImage& upperImage = settings.leftOnTop != 0 ? first : second;
  const Rect& upperRect = settings.leftOnTop != 0 ? firstRect : secondRect;
  const SurfaceImage& lowerImage = settings.leftOnTop != 0 ? second : first;
  const Rect& lowerRect = settings.leftOnTop != 0 ? secondRect : firstRect;

  // With height 240 and bands 10/20/10, the upper image fills rows 10 to 109 and the lower 130 to
  // 229. A half without rows matches no r, so nothing divides by zero.
  for (uint32_t r = 0; r < height; ++r) {
    const uint32_t lowerStart = settings.top + upper + settings.middle;
    if (r >= settings.top && r < settings.top + upper) {
      copyRow(upperImage, upperRect, ReferenceSourceRow(r - settings.top, upper, height), r);
    } else if (r >= lowerStart && r < lowerStart + lower) {
      copyRow(lowerImage, lowerRect, ReferenceSourceRow(r - lowerStart, lower, height), r);
    } else if (bandsPainted) {
      std::memset(destination(r), 0, rowBytes);
    }
  }
  return out;
}

SurfaceImage HashedImage(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t seed) {
  SurfaceImage image{std::vector<uint8_t>(size_t(width) * height * bytesPerPixel),
                     int32_t(width * bytesPerPixel), bytesPerPixel};
  for (size_t i = 0; i < image.bytes.size(); ++i) {
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(i) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    image.bytes[i] = static_cast<uint8_t>(h >> 24);
  }
  return image;
}
