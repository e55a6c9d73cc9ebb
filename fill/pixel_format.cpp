/*
 * Describes pixel formats by depth and by storage size, and packs a colour into one pixel. The two
 * sizes are separate tables because they differ for some formats, and encoding reports its own
 * byte width, 0 where it has no packing.
 */
#include "fill/pixel_format.h"

// Depth is not storage size: X1R5G5B5 counts 15 bits here but takes 2 bytes, and A8 gives 0 here
// but takes 1 byte.
uint32_t BitsPerPixel(uint32_t format) {
  switch (format) {
    case FORMAT_R8G8B8:
      return 24;
    case FORMAT_A8R8G8B8:
    case FORMAT_X8R8G8B8:
      return 32;
    case FORMAT_R5G6B5:
    case FORMAT_A4R4G4B4:
    case FORMAT_A8R3G3B2:
    case FORMAT_X4R4G4B4:
      return 16;
    case FORMAT_X1R5G5B5:
    case FORMAT_A1R5G5B5:
      return 15;
    case FORMAT_R3G3B2:
    case FORMAT_A8P8:
    case FORMAT_P8:
      return 8;
    default:
      return 0;
  }
}

uint32_t BytesPerPixel(uint32_t format) {
  switch (format) {
    case FORMAT_A8R8G8B8:
    case FORMAT_X8R8G8B8:
      return 4;
    case FORMAT_R8G8B8:
      return 3;
    case FORMAT_R5G6B5:
    case FORMAT_X1R5G5B5:
    case FORMAT_A1R5G5B5:
    case FORMAT_A4R4G4B4:
    case FORMAT_A8R3G3B2:
    case FORMAT_X4R4G4B4:
    case FORMAT_A8P8:
      return 2;
    case FORMAT_R3G3B2:
    case FORMAT_A8:
    case FORMAT_P8:
      return 1;
    default:
      return 0;
  }
}

uint32_t EncodePixelForFormat(uint32_t format, uint32_t* byteWidth, uint32_t red, uint32_t green,
                              uint32_t blue) {
  // Masking lets callers pass a shifted colour with higher channels still in the upper bits.
  const uint32_t r = red & 0xFF;
  const uint32_t g = green & 0xFF;
  const uint32_t b = blue & 0xFF;
  uint32_t width = 0;
  uint32_t value = 0;
  switch (format) {
    case FORMAT_R8G8B8:
      width = 3;
      value = r << 16 | g << 8 | b;
      break;
    case FORMAT_A8R8G8B8:
    case FORMAT_X8R8G8B8:
      width = 4;
      // The top byte stays 0, so an A8R8G8B8 pixel is written with alpha 0.
      value = r << 16 | g << 8 | b;
      break;
    case FORMAT_R5G6B5:
      width = 2;
      // Each channel keeps its highest bits: red 255, green 128, blue 64 give 0xF800 | 0x0400 |
      // 0x0008 = 0xFC08.
      value = (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3;
      break;
    case FORMAT_X1R5G5B5:
    case FORMAT_A1R5G5B5:
      width = 2;
      // The same colour gives 0x7C00 | 0x0200 | 0x0008 = 0x7E08, with the top bit left 0.
      value = (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3;
      break;
    case FORMAT_A4R4G4B4:
    case FORMAT_X4R4G4B4:
      width = 2;
      value = (r & 0xF0) << 4 | (g & 0xF0) | b >> 4;
      break;
    case FORMAT_R3G3B2:
      width = 1;
      value = (r & 0xE0) | (g & 0xE0) >> 3 | b >> 6;
      break;
    case FORMAT_A8R3G3B2:
      width = 2;
      // Same packing as R3G3B2, in the low byte of two; the alpha byte above it is 0.
      value = (r & 0xE0) | (g & 0xE0) >> 3 | b >> 6;
      break;
    // P8, A8P8 and A8 end here with width 0, which FillLockedRect takes as nothing to write.
    default:
      break;
  }
  if (byteWidth != nullptr) *byteWidth = width;
  return value;
}

uint32_t EncodePixel(PlatformSurface* surface, uint32_t* byteWidth, uint32_t red, uint32_t green,
                     uint32_t blue) {
  if (surface == nullptr) return 0;
  SurfaceDesc desc{};
  SurfaceGetDesc(surface, &desc);
  return EncodePixelForFormat(desc.format, byteWidth, red, green, blue);
}
