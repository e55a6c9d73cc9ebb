// Pictures into surfaces of each format and back, and the test card.
#include "tools/preview/surface_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tools/common/test_card.h"

namespace {

// One row of the table below: a format's name and the colour that comes back from it.
struct FormatCase {
  const char* name;
  uint8_t kept[3];  // what the format gives back of (0x99, 0x66, 0x33)
};

RgbImage OnePixel(uint8_t r, uint8_t g, uint8_t b) { return RgbImage{1, 1, {r, g, b}}; }

// Writes the picture into a new surface of `format` and reads it back. The result is a picture of
// its own, so the surface can be destroyed before returning.
RgbImage RoundTrip(const RgbImage& image, uint32_t format) {
  PlatformSurface* surface = SoftSurfaceCreate(format, image.width, image.height);
  WriteRgbToSurface(image, surface);
  RgbImage back = ReadRgbFromSurface(surface);
  SoftSurfaceDestroy(surface);
  return back;
}

// Narrow channels drop their low bits and are widened by repeating the bits that are left. In
// r5g6b5, red 0x99 keeps 10011 and comes back as 10011100, 0x9C; green 0x66 keeps 011001 and comes
// back as 01100101, 0x65. In r3g3b2, blue 0x33 keeps 00 and comes back as 0. The one-byte formats
// at the end of the table give one grey, 112, in all three channels.
TEST(SurfacePixels, EachFormatKeepsTheTopBitsAndWidensThemBack) {
  const FormatCase cases[] = {
      {"x8r8g8b8", {0x99, 0x66, 0x33}}, {"a8r8g8b8", {0x99, 0x66, 0x33}},
      {"R8G8B8", {0x99, 0x66, 0x33}},   {"r5g6b5", {0x9C, 0x65, 0x31}},
      {"x1r5g5b5", {0x9C, 0x63, 0x31}}, {"a1r5g5b5", {0x9C, 0x63, 0x31}},
      {"a4r4g4b4", {0x99, 0x66, 0x33}}, {"x4r4g4b4", {0x99, 0x66, 0x33}},
      {"r3g3b2", {0x92, 0x6D, 0x00}},   {"a8r3g3b2", {0x92, 0x6D, 0x00}},
      {"p8", {112, 112, 112}},          {"a8", {112, 112, 112}},
      {"a8p8", {112, 112, 112}},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t format = PreviewFormatFromName(c.name);
    // 0 is the answer for an unknown name, so no surface is made from it.
    ASSERT_NE(format, 0u);
    EXPECT_EQ(RoundTrip(OnePixel(0x99, 0x66, 0x33), format).pixels,
              (std::vector<uint8_t>{c.kept[0], c.kept[1], c.kept[2]}));
    // Widening with zeros instead of repeated bits would turn white into 0xF8 in a five-bit
    // channel; this pins full white and full black.
    EXPECT_EQ(RoundTrip(OnePixel(255, 255, 255), format).pixels,
              (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(RoundTrip(OnePixel(0, 0, 0), format).pixels, (std::vector<uint8_t>{0, 0, 0}));
  }
  // Neither a longer name nor a cut-off one may match a format by its common prefix.
  EXPECT_EQ(PreviewFormatFromName("r8g8b8a8"), 0u);
  EXPECT_EQ(PreviewFormatFromName("r8g8b"), 0u);
  EXPECT_EQ(PreviewFormatFromName(""), 0u);
}

TEST(SurfacePixels, PixelsAreStoredLittleEndianAsTheRuntimeLaysThemOut) {
  PlatformSurface* surface = SoftSurfaceCreate(PreviewFormatFromName("r8g8b8"), 1, 1);
  WriteRgbToSurface(OnePixel(0x11, 0x22, 0x33), surface);
  EXPECT_EQ(surface->bits[0], 0x33);  // blue first
  EXPECT_EQ(surface->bits[2], 0x11);
  SoftSurfaceDestroy(surface);

  surface = SoftSurfaceCreate(PreviewFormatFromName("r5g6b5"), 1, 1);
  WriteRgbToSurface(OnePixel(0x99, 0x66, 0x33), surface);
  // Red 19, green 25 and blue 6 pack as 19 << 11 | 25 << 5 | 6 = 0x9800 + 0x0320 + 0x0006 =
  // 0x9B26, with the low byte stored first.
  EXPECT_EQ(surface->bits[0] | surface->bits[1] << 8, 0x9B26);
  SoftSurfaceDestroy(surface);
}

TEST(TestCard, EyesDifferInEveryRowAndAnySizeDrawsInsideItsBuffer) {
  const RgbImage left = MakeTestCard(TEST_CARD_LEFT, 160, 90);
  const RgbImage right = MakeTestCard(TEST_CARD_RIGHT, 160, 90);
  for (uint32_t y = 0; y < 90; ++y) {
    // A row is 160 pixels of 3 bytes, the 480 bytes compared below.
    const size_t row = size_t{y} * 160 * 3;
    EXPECT_FALSE(std::equal(left.pixels.begin() + row, left.pixels.begin() + row + 480,
                            right.pixels.begin() + row))
        << y;
  }
  // Tiny and odd sizes clip every mark (the sanitizers catch a stray write).
  const uint32_t sizes[][2] = {{1, 1}, {3, 200}, {200, 3}, {17, 13}};
  for (const auto& size : sizes) {
    const RgbImage card = MakeTestCard(TEST_CARD_RIGHT, size[0], size[1]);
    EXPECT_EQ(card.pixels.size(), size_t{size[0]} * size[1] * 3);
  }
}

}  // namespace
