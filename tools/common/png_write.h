// Plain 8-bit RGB pictures in memory and their encoding as PNG, for every
// tool on every platform.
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

enum PngResult : int32_t {
  PNG_RESULT_OK = 0,
  PNG_RESULT_NOT_DECODED = 1,  // not a PNG, or a damaged one
  PNG_RESULT_TOO_LARGE = 2,    // over one of the limits
  PNG_RESULT_NOT_ENCODED = 3,
};

// Encodes `image` as an 8-bit RGB PNG. On failure `message` says why and
// `bytes` is empty.
PngResult EncodePng(const RgbImage& image, std::vector<uint8_t>* bytes, std::string* message);
