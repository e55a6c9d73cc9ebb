/*
 * Moves pictures between 8-bit RGB and packed surface pixels, and compares surface pictures.
 * EncodePicture writes each pixel low byte first, which is the order PixelAt reads; DecodePicture
 * and FirstDifferentPixelRow both read through PixelAt, so a change to the byte order must be made
 * on both sides. The comparison ignores the bits its caller leaves out of the mask.
 */
#include "tools/selftest/pixel_rows.h"

#include <cstdio>

#include "fill/pixel_format.h"

const char* FormatName(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_X8R8G8B8:
      return "X8R8G8B8";
    case D3DFMT_A8R8G8B8:
      return "A8R8G8B8";
    case D3DFMT_R8G8B8:
      return "R8G8B8";
    case D3DFMT_R5G6B5:
      return "R5G6B5";
    case D3DFMT_X1R5G5B5:
      return "X1R5G5B5";
    case D3DFMT_A1R5G5B5:
      return "A1R5G5B5";
    default: {
      // Static, so the pointer outlives the call; the next unlisted format rewrites the same text.
      static char number[16];
      std::snprintf(number, sizeof number, "format %u", static_cast<unsigned>(format));
      return number;
    }
  }
}

uint32_t FormatBytes(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 ? 4 : 2; }

uint32_t FormatColourBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_X8R8G8B8:
      return 0x00FFFFFFu;
    case D3DFMT_X1R5G5B5:
      return 0x7FFFu;
    default:
      return 0xFFFFu;
  }
}

uint32_t PixelAt(const SurfaceImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = image.bytes.data() + size_t(image.pitch) * y + size_t(x) * image.bytesPerPixel;
  uint32_t value = 0;
  // Goes from the last byte down, so the first byte ends lowest: bytes 34 12 give 0x12, then
  // 0x1234.
  for (uint32_t i = image.bytesPerPixel; i > 0; --i) value = value << 8 | p[i - 1];
  return value;
}

int64_t FirstDifferentPixelRow(const SurfaceImage& actual, const SurfaceImage& expected,
                               uint32_t width, uint32_t height, uint32_t colourBits) {
  if (actual.bytes.size() != expected.bytes.size() || actual.pitch != expected.pitch) return 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // The mask follows the XOR: FF102030 and 00102030 differ by FF000000, which 00FFFFFF clears,
      // so they count as equal.
      if (((PixelAt(actual, x, y) ^ PixelAt(expected, x, y)) & colourBits) != 0) return y;
    }
  }
  return -1;
}

SurfaceImage EncodePicture(const RgbImage& picture, D3DFORMAT format) {
  const uint32_t bytes = FormatBytes(format);
  SurfaceImage image{std::vector<uint8_t>(size_t(picture.width) * picture.height * bytes),
                     static_cast<int32_t>(picture.width * bytes), bytes};
  const uint8_t* rgb = picture.pixels.data();
  uint8_t* out = image.bytes.data();
  for (size_t i = 0; i < size_t(picture.width) * picture.height; ++i, rgb += 3) {
    const uint32_t value = EncodePixelForFormat(format, nullptr, rgb[0], rgb[1], rgb[2]);
    for (uint32_t b = 0; b < bytes; ++b) *out++ = static_cast<uint8_t>(value >> (8 * b));
  }
  return image;
}

namespace {

// A channel of `bits` bits, widened to 8 so that full intensity stays 255.
uint8_t Widen(uint32_t value, uint32_t bits) {
  uint32_t wide = value << (8 - bits);
  // Fills the empty low bits with copies of the top ones. Five-bit 16 becomes 128, then 128 | 4 =
  // 132; 31 becomes 248, then 248 | 7 = 255.
  for (uint32_t have = bits; have < 8; have += bits) wide |= wide >> have;
  return static_cast<uint8_t>(wide);
}

}  // namespace

RgbImage DecodePicture(const SurfaceImage& image, uint32_t width, uint32_t height,
                       D3DFORMAT format) {
  RgbImage picture{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
  uint8_t* out = picture.pixels.data();
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x, out += 3) {
      const uint32_t p = PixelAt(image, x, y);
      if (format == D3DFMT_X8R8G8B8) {
        out[0] = uint8_t(p >> 16), out[1] = uint8_t(p >> 8), out[2] = uint8_t(p);
      } else if (format == D3DFMT_R5G6B5) {
        out[0] = Widen(p >> 11 & 31, 5), out[1] = Widen(p >> 5 & 63, 6), out[2] = Widen(p & 31, 5);
      } else {
        // Whatever is neither X8R8G8B8 nor R5G6B5 is read as 5-5-5, the top bit masked away.
        out[0] = Widen(p >> 10 & 31, 5), out[1] = Widen(p >> 5 & 31, 5), out[2] = Widen(p & 31, 5);
      }
    }
  }
  return picture;
}
