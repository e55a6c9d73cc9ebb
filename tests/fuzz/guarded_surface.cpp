/*
 * Lays out one buffer as guard, pixels, guard and points a surface at the middle. Init fills and
 * poisons, the code being tested then draws, and GuardsIntact lifts the poisoning and compares
 * guard bytes. Without AddressSanitizer, only that comparison notices stray writes.
 */
#include "tests/fuzz/guarded_surface.h"

#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define ZQK_GUARDS_POISONED 1
#endif
#endif

static void PoisonGuards(GuardedSurface* guarded, bool poisoned) {
#if defined(ZQK_GUARDS_POISONED)
  uint8_t* before = guarded->memory.data();
  uint8_t* after = before + GUARD_BYTES + guarded->pixelBytes;
  if (poisoned) {
    ASAN_POISON_MEMORY_REGION(before, GUARD_BYTES);
    ASAN_POISON_MEMORY_REGION(after, GUARD_BYTES);
  } else {
    ASAN_UNPOISON_MEMORY_REGION(before, GUARD_BYTES);
    ASAN_UNPOISON_MEMORY_REGION(after, GUARD_BYTES);
  }
#else
  (void)guarded;
  (void)poisoned;
#endif
}

void GuardedSurfaceInit(GuardedSurface* guarded, uint32_t format, uint32_t width, uint32_t height,
                        int32_t pitch, uint32_t seed) {
  const size_t rowBytes = size_t{width} * SoftBytesPerPixel(format);
  // The last row has no pitch padding, so the rear guard starts right after its final pixel:
  // rowBytes 12, pitch 16, height 2 gives 28.
  guarded->pixelBytes = height == 0 ? 0 : size_t(pitch) * (height - 1) + rowBytes;
  guarded->memory.assign(guarded->pixelBytes + 2 * GUARD_BYTES, GUARD_VALUE);
  uint8_t* pixels = guarded->memory.data() + GUARD_BYTES;
  uint32_t state = seed * 2654435761u + 0x9E3779B9u;
  for (size_t i = 0; i < guarded->pixelBytes; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Maps to 1..255 (510 becomes 1); padding between rows is filled too.
    pixels[i] = static_cast<uint8_t>(state % 255 + 1);
  }
  guarded->surface = PlatformSurface{};
  guarded->surface.format = format;
  guarded->surface.width = width;
  guarded->surface.height = height;
  guarded->surface.pitch = pitch;
  // Points into the vector, so resizing memory would leave bits dangling.
  guarded->surface.bits = pixels;
  PoisonGuards(guarded, true);
}

bool GuardsIntact(GuardedSurface* guarded) {
  // Must precede the loop, whose own guard reads would otherwise fault.
  PoisonGuards(guarded, false);
  const uint8_t* before = guarded->memory.data();
  const uint8_t* after = before + GUARD_BYTES + guarded->pixelBytes;
  for (size_t i = 0; i < GUARD_BYTES; ++i) {
    if (before[i] != GUARD_VALUE || after[i] != GUARD_VALUE) return false;
  }
  return true;
}

void GuardedSurfaceRelease(GuardedSurface* guarded) { PoisonGuards(guarded, false); }
