/*
 * Converts between 8-bit RGB pictures and the software host's surfaces, one pixel at a time. On
 * the way in, a pixel is packed into one integer and stored low byte first; on the way out, the
 * bytes are gathered in the same order and each channel is widened back to 8 bits. The two
 * directions have to agree on byte order and bit positions, so a change to one needs the same
 * change in the other. The name lookups turn the command line's format into the value both
 * directions switch on.
 */
#include "tools/preview/surface_pixels.h"

#include "fill/pixel_format.h"

namespace {

struct FormatName {
  const char* name;
  uint32_t format;
};

constexpr FormatName kFormats[] = {
    {"x8r8g8b8", FORMAT_X8R8G8B8},
    {"a8r8g8b8", FORMAT_A8R8G8B8},
    {"r8g8b8", FORMAT_R8G8B8},
    {"r5g6b5", FORMAT_R5G6B5},
    {"x1r5g5b5", FORMAT_X1R5G5B5},
    {"a1r5g5b5", FORMAT_A1R5G5B5},
    {"a4r4g4b4", FORMAT_A4R4G4B4},
    {"x4r4g4b4", FORMAT_X4R4G4B4},
    {"r3g3b2", FORMAT_R3G3B2},
    {"a8r3g3b2", FORMAT_A8R3G3B2},
    {"p8", FORMAT_P8},
    {"a8", FORMAT_A8},
    {"a8p8", FORMAT_A8P8},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

// The weights add up to 256, so the shift divides them out, and 128 rounds. White gives 255 x 256
// + 128 = 65408, which shifts down to 255, so the result fits a byte.
uint32_t Luma(const uint8_t* rgb) {
  return (77u * rgb[0] + 150u * rgb[1] + 29u * rgb[2] + 128) >> 8;
}

// A channel of `bits` bits at `shift` in `pixel`, widened to 8 bits.
uint8_t Widen(uint32_t pixel, uint32_t shift, uint32_t bits) {
  const uint32_t value = (pixel >> shift) & ((1u << bits) - 1);
  uint32_t wide = 0;
  // Repeats the channel's bits downwards until 8 are filled, so full scale becomes 255. The 5-bit
  // value 22 gives 22 << 3 = 176, then 22 >> 2 = 5, together 181; 31 gives 248 + 7 = 255.
  for (int32_t at = 8 - int32_t(bits); at > -int32_t(bits); at -= int32_t(bits)) {
    wide |= at >= 0 ? value << at : value >> -at;
  }
  return static_cast<uint8_t>(wide);
}

// The pixel value of one RGB pixel in `format`.
uint32_t PixelFromRgb(uint32_t format, const uint8_t* rgb) {
  switch (format) {
    case FORMAT_P8:
    case FORMAT_A8:
      return Luma(rgb);
    case FORMAT_A8P8:
      // The high byte is full alpha, the low byte the grey index.
      return 0xFF00u | Luma(rgb);
    default: {
      uint32_t byteWidth = 0;
      // byteWidth is only there to satisfy the call; the callers take the width from
      // SoftBytesPerPixel.
      return EncodePixelForFormat(format, &byteWidth, rgb[0], rgb[1], rgb[2]);
    }
  }
}

void RgbFromPixel(uint32_t format, uint32_t pixel, uint8_t* rgb) {
  switch (format) {
    case FORMAT_R8G8B8:
    case FORMAT_A8R8G8B8:
    case FORMAT_X8R8G8B8:
      rgb[0] = Widen(pixel, 16, 8), rgb[1] = Widen(pixel, 8, 8), rgb[2] = Widen(pixel, 0, 8);
      return;
    case FORMAT_R5G6B5:
      rgb[0] = Widen(pixel, 11, 5), rgb[1] = Widen(pixel, 5, 6), rgb[2] = Widen(pixel, 0, 5);
      return;
    case FORMAT_X1R5G5B5:
    case FORMAT_A1R5G5B5:
      rgb[0] = Widen(pixel, 10, 5), rgb[1] = Widen(pixel, 5, 5), rgb[2] = Widen(pixel, 0, 5);
      return;
    case FORMAT_A4R4G4B4:
    case FORMAT_X4R4G4B4:
      rgb[0] = Widen(pixel, 8, 4), rgb[1] = Widen(pixel, 4, 4), rgb[2] = Widen(pixel, 0, 4);
      return;
    case FORMAT_R3G3B2:
    case FORMAT_A8R3G3B2:
      rgb[0] = Widen(pixel, 5, 3), rgb[1] = Widen(pixel, 2, 3), rgb[2] = Widen(pixel, 0, 2);
      return;
    default:  // P8 and A8P8 through the grey ramp, A8 as grey: the low byte
      rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(pixel);
      return;
  }
}

}  // namespace

uint32_t PreviewFormatFromName(const char* name) {
  for (const FormatName& entry : kFormats) {
    size_t i = 0;
    while (entry.name[i] != '\0' && Lower(name[i]) == entry.name[i]) ++i;
    // Both strings must end together, so "a8p8" does not match the entry "a8". Only the argument
    // is lowered, so table names must be lower case.
    if (entry.name[i] == '\0' && name[i] == '\0') return entry.format;
  }
  return 0;
}

const char* PreviewFormatName(uint32_t format) {
  for (const FormatName& entry : kFormats) {
    if (entry.format == format) return entry.name;
  }
  return "?";
}

// Written out by hand, so a new kFormats entry has to be added here as well.
const char* PreviewFormatList() {
  return "x8r8g8b8|a8r8g8b8|r8g8b8|r5g6b5|x1r5g5b5|a1r5g5b5|a4r4g4b4|x4r4g4b4|r3g3b2|a8r3g3b2|"
         "p8|a8|a8p8";
}

// The surface must be at least as large as the image; Compose creates it at exactly that size.
void WriteRgbToSurface(const RgbImage& image, PlatformSurface* surface) {
  const uint32_t bytesPerPixel = SoftBytesPerPixel(surface->format);
  for (uint32_t y = 0; y < image.height; ++y) {
    uint8_t* row = SoftSurfaceRow(surface, y);
    const uint8_t* rgb = image.pixels.data() + size_t{y} * image.width * 3;
    for (uint32_t x = 0; x < image.width; ++x, rgb += 3) {
      const uint32_t pixel = PixelFromRgb(surface->format, rgb);
      for (uint32_t b = 0; b < bytesPerPixel; ++b) {
        // Low byte first: the 16-bit value 0xF800 is stored as 00 F8.
        row[size_t{x} * bytesPerPixel + b] = static_cast<uint8_t>(pixel >> (8 * b));
      }
    }
  }
}

RgbImage ReadRgbFromSurface(PlatformSurface* surface) {
  RgbImage image{surface->width, surface->height,
                 std::vector<uint8_t>(size_t{surface->width} * surface->height * 3)};
  const uint32_t bytesPerPixel = SoftBytesPerPixel(surface->format);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = SoftSurfaceRow(surface, y);
    uint8_t* rgb = image.pixels.data() + size_t{y} * image.width * 3;
    for (uint32_t x = 0; x < image.width; ++x, rgb += 3) {
      uint32_t pixel = 0;
      for (uint32_t b = 0; b < bytesPerPixel; ++b) {
        // Widened to unsigned before the shift, since a byte of 0x80 or more moved up by 24 would
        // not fit an int.
        pixel |= uint32_t{row[size_t{x} * bytesPerPixel + b]} << (8 * b);
      }
      RgbFromPixel(surface->format, pixel, rgb);
    }
  }
  return image;
}
