// Software surfaces built by hand over memory with guard bytes on both sides,
// so a surface may carry any format code, including ones the software runtime
// does not define. Under AddressSanitizer the guards are also poisoned, so
// even a read of them faults at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/software/software_host.h"

constexpr size_t GUARD_BYTES = 64;
constexpr uint8_t GUARD_VALUE = 0xA5;

struct GuardedSurface {
  PlatformSurface surface;
  std::vector<uint8_t> memory;  // guard, pixels, guard
  size_t pixelBytes;            // bytes from row 0 to the end of the last row's pixels
};

// Sets up `guarded` for a width x height surface of `format` with `pitch`
// bytes a row (at least the row's pixels) and fills its pixels from `seed`
// with bytes that are never 0, so black shows wherever it is painted.
void GuardedSurfaceInit(GuardedSurface* guarded, uint32_t format, uint32_t width, uint32_t height,
                        int32_t pitch, uint32_t seed);

// True when every guard byte still holds GUARD_VALUE. Lifts the poisoning.
bool GuardsIntact(GuardedSurface* guarded);

// Lifts the poisoning so the memory can be freed or reused.
void GuardedSurfaceRelease(GuardedSurface* guarded);
