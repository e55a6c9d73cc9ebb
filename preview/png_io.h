// PNG pictures in memory, through libpng: decoding with size limits and
// encoding, both to and from plain 8-bit RGB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Pixels row by row from the top, three bytes each: red, green, blue.
struct RgbImage {
  uint32_t width;
  uint32_t height;
  std::vector<uint8_t> pixels;
};

struct PngLimits {
  uint32_t maxWidth;
  uint32_t maxHeight;
  uint64_t maxPixels;  // width x height
};

enum PngResult : int32_t {
  PNG_RESULT_OK = 0,
  PNG_RESULT_NOT_DECODED = 1,  // not a PNG, or a damaged one
  PNG_RESULT_TOO_LARGE = 2,    // over one of the limits
  PNG_RESULT_NOT_ENCODED = 3,
};

// The limits the preview tool reads pictures with.
constexpr PngLimits PREVIEW_PNG_LIMITS = {16384, 16384, uint64_t{1} << 25};

// Decodes `size` bytes of a PNG of any colour type and depth into 8-bit sRGB;
// transparent pixels are shown over black. The header is checked against
// `limits` before any pixel memory is taken. Never reads past `size`. On
// failure `message` says why and `image` is empty.
PngResult DecodePng(const uint8_t* bytes, size_t size, const PngLimits& limits, RgbImage* image,
                    std::string* message);

// Encodes `image` as an 8-bit RGB PNG.
PngResult EncodePng(const RgbImage& image, std::vector<uint8_t>* bytes, std::string* message);
