/*
 * Fills, copies and compares the raw memory of software surfaces, row padding included, so that a
 * stray write outside the visible pixels shows up too.
 */
#include "tests/support/test_surfaces.h"

#include <cstring>

void FillPattern(PlatformSurface* surface, uint32_t seed) {
  const size_t size = SoftSurfaceByteSize(surface);
  // The added constant gives seed 0 a nonzero start; from 0 the shifts below would yield 0 for
  // ever.
  uint32_t state = seed * 2654435761u + 0x9E3779B9u;
  for (size_t i = 0; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Never 0, so a band painted black always shows.
    surface->bits[i] = static_cast<uint8_t>(state % 255 + 1);
  }
}

SurfaceImage Snapshot(PlatformSurface* surface) {
  const size_t size = SoftSurfaceByteSize(surface);
  SurfaceImage image{std::vector<uint8_t>(surface->bits, surface->bits + size), surface->pitch,
                     SoftBytesPerPixel(surface->format)};
  return image;
}

bool SameBytes(PlatformSurface* surface, const SurfaceImage& image) {
  // The sizes are compared first because memcmp reads as many bytes as the snapshot holds.
  return SoftSurfaceByteSize(surface) == image.bytes.size() &&
         std::memcmp(surface->bits, image.bytes.data(), image.bytes.size()) == 0;
}

int64_t FirstDifferentRow(PlatformSurface* surface, const SurfaceImage& image) {
  const size_t size = SoftSurfaceByteSize(surface);
  for (size_t i = 0; i < size; ++i) {
    // With a pitch of 192, byte 400 lies in row 2. The snapshot must be at least as large as the
    // surface.
    if (surface->bits[i] != image.bytes[i]) return int64_t(i / size_t(surface->pitch));
  }
  return -1;
}
