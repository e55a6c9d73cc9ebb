// Decoding PNG pictures in memory into plain 8-bit RGB, through libpng, with
// size limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/png_write.h"

struct PngLimits {
  uint32_t maxWidth;
  uint32_t maxHeight;
  uint64_t maxPixels;  // width x height
};

// The limits the preview tool reads pictures with.
constexpr PngLimits PREVIEW_PNG_LIMITS = {16384, 16384, uint64_t{1} << 25};

// Decodes `size` bytes of a PNG of any colour type and depth into 8-bit sRGB;
// transparent pixels are shown over black. The header is checked against
// `limits` before any pixel memory is taken. Never reads past `size`. On
// failure `message` says why and `image` is empty.
PngResult DecodePng(const uint8_t* bytes, size_t size, const PngLimits& limits, RgbImage* image,
                    std::string* message);
