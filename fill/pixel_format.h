// The Direct3D 8 formats the fill can paint, and the encoding of one pixel.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Direct3D 8 format codes the fill knows.
enum PixelFormatCode : uint32_t {
  FORMAT_R8G8B8 = 20,
  FORMAT_A8R8G8B8 = 21,
  FORMAT_X8R8G8B8 = 22,
  FORMAT_R5G6B5 = 23,
  FORMAT_X1R5G5B5 = 24,
  FORMAT_A1R5G5B5 = 25,
  FORMAT_A4R4G4B4 = 26,
  FORMAT_R3G3B2 = 27,
  FORMAT_A8 = 28,
  FORMAT_A8R3G3B2 = 29,
  FORMAT_X4R4G4B4 = 30,
  FORMAT_A8P8 = 40,
  FORMAT_P8 = 41,
};

// Colour depth of a format; 0 for every code the fill does not know.
uint32_t BitsPerPixel(uint32_t format);

// Bytes one pixel of a format takes in memory, for the thirteen codes above;
// 0 for every other code.
uint32_t BytesPerPixel(uint32_t format);

// Encodes red, green and blue (low byte of each) in the pixel format of
// `surface`, read with SurfaceGetDesc. Stores the pixel's byte width (0 for a
// format without an encoding, which then gives value 0). A null surface gives
// 0 and leaves `byteWidth` as it was.
uint32_t EncodePixel(PlatformSurface* surface, uint32_t* byteWidth, uint32_t red, uint32_t green,
                     uint32_t blue);

// The same encoding for a known format code, without asking a surface.
uint32_t EncodePixelForFormat(uint32_t format, uint32_t* byteWidth, uint32_t red, uint32_t green,
                              uint32_t blue);
