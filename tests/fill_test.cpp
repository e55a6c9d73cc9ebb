// Pixel encoding and the solid rectangle fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "fill/fill_row.h"
#include "fill/fill_surface_rect.h"
#include "fill/pixel_format.h"
#include "platform/software/software_host.h"
#include "tests/support/test_surfaces.h"

namespace {

// One row of the table that drives both the encoding test and the rectangle fill test. `width` is
// bytes per pixel and is independent of `bits`: codes 24 and 25 have 15 bits in 2 bytes, while 40
// and 41 have 8 bits but width 0, meaning there is no pixel value to write. The fill test skips
// rows of width 0.
struct FormatCase {
  uint32_t format;
  uint32_t bits;
  uint32_t width;
  uint32_t white;   // encoding of 0x00FFFFFF
  // For R5G6B5, red 0x99 >> 3 is 0x13, green 0x66 >> 2 is 0x19 and blue 0x33 >> 3 is 6, so 0x13 <<
  // 11 | 0x19 << 5 | 6 gives 0x9B26.
  uint32_t sample;  // encoding of 0x00336699 (red 0x99, green 0x66, blue 0x33)
};

// Every format the fill knows, with values worked out by hand from the
// channel layouts.
const FormatCase kFormats[] = {
    {20, 24, 3, 0xFFFFFF, 0x996633},  // R8G8B8
    {21, 32, 4, 0xFFFFFF, 0x996633},  // A8R8G8B8, alpha 0
    {22, 32, 4, 0xFFFFFF, 0x996633},  // X8R8G8B8
    {23, 16, 2, 0xFFFF, 0x9B26},      // R5G6B5
    {24, 15, 2, 0x7FFF, 0x4D86},      // X1R5G5B5
    {25, 15, 2, 0x7FFF, 0x4D86},      // A1R5G5B5, alpha 0
    {26, 16, 2, 0x0FFF, 0x0963},      // A4R4G4B4, alpha 0
    {27, 8, 1, 0xFF, 0x8C},           // R3G3B2
    {28, 0, 0, 0, 0},                 // A8: no colour
    {29, 16, 2, 0xFF, 0x8C},          // A8R3G3B2, alpha 0
    {30, 16, 2, 0x0FFF, 0x0963},      // X4R4G4B4
    {40, 8, 0, 0, 0},                 // A8P8: palette, no encoding
    {41, 8, 0, 0, 0},                 // P8: palette, no encoding
};

TEST(PixelFormat, EncodesEveryFormat) {
  for (const FormatCase& c : kFormats) {
    PlatformSurface* surface = SoftSurfaceCreate(c.format, 2, 2);
    ASSERT_NE(surface, nullptr) << c.format;
    EXPECT_EQ(BitsPerPixel(c.format), c.bits) << c.format;
    // 99 is no real width, so a format that must report 0 fails here if the width is left
    // unwritten.
    uint32_t width = 99;
    EXPECT_EQ(EncodePixel(surface, &width, 0, 0, 0), 0u) << c.format;
    EXPECT_EQ(width, c.width) << c.format;
    EXPECT_EQ(EncodePixel(surface, &width, 0xFF, 0xFF, 0xFF), c.white) << c.format;
    const ColorRef sample = 0x00336699;
    // The shifted colour goes in unmasked: green arrives as 0x3366 and must count as 0x66, so bits
    // above the low byte may not leak into other channels.
    EXPECT_EQ(EncodePixel(surface, &width, sample, sample >> 8, sample >> 16), c.sample)
        << c.format;
    SoftSurfaceDestroy(surface);
  }
}

TEST(PixelFormat, UnknownCodesAndMissingSurfaces) {
  // 19, 31, 39 and 42 sit just outside the known ranges 20 to 30 and 40 to 41, which catches a
  // bound that is off by one.
  for (uint32_t code : {0u, 19u, 31u, 39u, 42u, 50u, 0xFFFFFFFFu}) {
    EXPECT_EQ(BitsPerPixel(code), 0u) << code;
    uint32_t width = 99;
    EXPECT_EQ(EncodePixelForFormat(code, &width, 0xFF, 0xFF, 0xFF), 0u) << code;
    EXPECT_EQ(width, 0u) << code;
  }
  // An unknown code sets the width to 0, but a null surface returns 0 without touching it, so a
  // caller that may pass null must initialise the width itself.
  uint32_t width = 99;
  EXPECT_EQ(EncodePixel(nullptr, &width, 0xFF, 0xFF, 0xFF), 0u);
  EXPECT_EQ(width, 99u) << "a missing surface leaves the width alone";
}

// The fill as a plain model: little-endian pixel bytes at each clipped
// position, nothing else.
SurfaceImage ReferenceFill(const SurfaceImage& before, uint32_t surfaceWidth,
                           uint32_t surfaceHeight, uint32_t byteWidth, uint32_t value, uint32_t x0,
                           uint32_t y0, uint32_t x1, uint32_t y1) {
  // Starting from a copy keeps row padding and pixels outside the clip in the expected image, so a
  // stray write there shows up as a difference. Empty or inverted ranges leave the copy unchanged.
  SurfaceImage out = before;
  for (uint64_t y = y0; y < y1 && y < surfaceHeight; ++y) {
    for (uint64_t x = x0; x < x1 && x < surfaceWidth; ++x) {
      for (uint32_t b = 0; b < byteWidth; ++b) {
        // With width 7, 3-byte pixels and 5 bytes of padding the pitch is 26, so byte 1 of pixel
        // (2, 1) is at 26 + 6 + 1 = 33.
        out.bytes[size_t(y) * size_t(before.pitch) + size_t(x) * byteWidth + b] =
            static_cast<uint8_t>(value >> (8 * b));
      }
    }
  }
  return out;
}

TEST(FillSurfaceRect, MatchesTheModelForEveryPaintableFormatSizeAndClip) {
  struct Clip {
    uint32_t x0, y0, x1, y1;
  };
  for (const FormatCase& c : kFormats) {
    if (c.width == 0) continue;
    for (uint32_t width : {1u, 2u, 3u, 7u, 16u, 33u}) {
      for (uint32_t padding : {0u, 5u}) {
        const uint32_t height = 5;
        // With 5 bytes of padding the pitch differs from the pixel bytes of a row, so stepping by
        // the wrong one misplaces every row after the first.
        PlatformSurface* surface =
            SoftSurfaceCreate(c.format, width, height, int32_t(width * c.width + padding));
        // The ends may lie past the surface and are cut to it, while starts at or past an edge,
        // empty clips and inverted ones must still return RESULT_OK and write nothing. At width 1
        // the second clip becomes {1, 1, 0, 4}, which is inverted too.
        const Clip clips[] = {{0, 0, width, height},
                              {1, 1, width - 1, height - 1},
                              {0, 2, width + 10, 99},
                              {width - 1, 4, 0xFFFFFFFF, 0xFFFFFFFF},
                              {width, 0, width + 3, height},
                              {0, height, width, height + 2},
                              {2, 3, 2, 4},
                              {3, 3, 1, 1}};
        for (const Clip& clip : clips) {
          for (ColorRef colour : {0x00000000u, 0x00336699u, 0x00FFFFFFu}) {
            // The pattern is laid down again before each fill, otherwise pixels left by the
            // previous colour or clip could hide a missed write. The snapshot has to come after it
            // and before the fill.
            FillPattern(surface, width * 31 + clip.x0);
            const SurfaceImage before = Snapshot(surface);
            uint32_t byteWidth = 0;
            // The expected value comes from the encoder itself, so this test checks where bytes
            // land; the encodings are checked against the table above.
            const uint32_t value =
                EncodePixelForFormat(c.format, &byteWidth, colour, colour >> 8, colour >> 16);
            ASSERT_EQ(FillSurfaceRect(surface, colour, clip.x0, clip.y0, clip.x1, clip.y1),
                      RESULT_OK);
            const SurfaceImage expected = ReferenceFill(before, width, height, byteWidth, value,
                                                        clip.x0, clip.y0, clip.x1, clip.y1);
            ASSERT_EQ(FirstDifferentRow(surface, expected), -1)
                << "format " << c.format << " width " << width << " padding " << padding << " clip "
                << clip.x0 << "," << clip.y0 << "," << clip.x1 << "," << clip.y1 << " colour "
                << colour;
          }
        }
        // Checked after all 24 fills of this surface, including those whose clip is empty.
        EXPECT_EQ(surface->lockCalls, surface->unlockCalls);
        EXPECT_FALSE(surface->locked);
        SoftSurfaceDestroy(surface);
      }
    }
  }
}

TEST(FillSurfaceRect, BlackBottomRowsOfAFrameClippedToTheSurface) {
  PlatformSurface* surface = SoftSurfaceCreate(22, 640, 480);
  const uint32_t ends[][2] = {{640, 480}, {700, 500}};
  for (const auto& end : ends) {
    FillPattern(surface, 9);
    const SurfaceImage before = Snapshot(surface);
    ASSERT_EQ(FillSurfaceRect(surface, 0, 0, 470, end[0], end[1]), RESULT_OK);
    SurfaceImage expected = before;
    // The offset relies on rows of exactly 640 * 4 bytes without padding. Rows 470 to 479 are the
    // last 25,600 bytes, and black is zero in all four bytes of a pixel.
    std::fill(expected.bytes.begin() + 470 * 640 * 4, expected.bytes.end(), 0);
    EXPECT_TRUE(SameBytes(surface, expected));
  }
  SoftSurfaceDestroy(surface);
}

TEST(FillSurfaceRect, ThreeBytePixelsAreWrittenLowByteFirst) {
  PlatformSurface* surface = SoftSurfaceCreate(20, 2, 1);
  ASSERT_EQ(FillSurfaceRect(surface, 0x00336699, 0, 0, 2, 1), RESULT_OK);
  // Red is the low byte of the colour argument but the high byte of the encoded pixel 0x996633, so
  // blue 0x33 comes first in memory.
  const uint8_t expected[] = {0x33, 0x66, 0x99, 0x33, 0x66, 0x99};
  EXPECT_EQ(std::memcmp(surface->bits, expected, sizeof expected), 0);
  SoftSurfaceDestroy(surface);
}

TEST(FillSurfaceRect, RefusalsAndFormatsWithoutColour) {
  // The lock counts show how far a call got: 0 and 0 means refused before locking, 1 and 0 means
  // the lock itself failed and must not be unlocked. P8 and A8P8 both have 8 bits and no encoding,
  // yet P8 succeeds, so neither depth nor width alone decides the result.
  struct Case {
    const char* what;
    uint32_t format;
    int32_t lockRefusal;
    int32_t result;
    uint32_t lockCalls;
    uint32_t unlockCalls;
  };
  const Case cases[] = {
      {"P8 locks and writes nothing", 41, 0, RESULT_OK, 1, 1},
      {"A8 has no depth", 28, 0, RESULT_BAD_CALL, 0, 0},
      {"A8P8 is refused", 40, 0, RESULT_BAD_CALL, 0, 0},
      {"L8 is unknown", 50, 0, RESULT_BAD_CALL, 0, 0},
      {"lock refused", 22, PLATFORM_D3DERR_INVALIDCALL, RESULT_LOCK_FAILED, 1, 0},
  };
  for (const Case& c : cases) {
    PlatformSurface* surface = SoftSurfaceCreate(c.format, 4, 4);
    FillPattern(surface, 2);
    surface->lockRefusal = c.lockRefusal;
    const SurfaceImage before = Snapshot(surface);
    EXPECT_EQ(FillSurfaceRect(surface, 0, 0, 0, 4, 4), c.result) << c.what;
    EXPECT_TRUE(SameBytes(surface, before)) << c.what;
    EXPECT_EQ(surface->lockCalls, c.lockCalls) << c.what;
    EXPECT_EQ(surface->unlockCalls, c.unlockCalls) << c.what;
    SoftSurfaceDestroy(surface);
  }
  EXPECT_EQ(FillSurfaceRect(nullptr, 0, 0, 0, 4, 4), RESULT_BAD_CALL);
}

TEST(FillRow, PortableLoopsWriteExactlyTheirPixels) {
  // Each loop against the byte model, on rows that end at a page edge.
  for (uint32_t byteWidth = 1; byteWidth <= 4; ++byteWidth) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{15}, size_t{64}, size_t{1001}}) {
      const uint32_t format = byteWidth == 1 ? 27 : byteWidth == 2 ? 23 : byteWidth == 3 ? 20 : 22;
      // A count of 0 still gets a one-pixel surface, so there are bytes that a loop running once
      // too often would change.
      PlatformSurface* row = SoftSurfaceCreate(format, uint32_t(count == 0 ? 1 : count), 1);
      FillPattern(row, uint32_t(count));
      SurfaceImage expected = Snapshot(row);
      const uint32_t value = 0x12345678;
      for (size_t i = 0; i < count * byteWidth; ++i) {
        // The value has four different bytes, so order matters: 3-byte pixels repeat 0x78, 0x56,
        // 0x34 and drop the top byte 0x12.
        expected.bytes[i] = static_cast<uint8_t>(value >> (8 * (i % byteWidth)));
      }
      // The order must follow the pixel width, because the loop is picked by `byteWidth - 1`.
      void (*const loops[])(uint8_t*, size_t, uint32_t) = {FillRow8, FillRow16, FillRow24,
                                                           FillRow32};
      loops[byteWidth - 1](row->bits, count, value);
      EXPECT_TRUE(SameBytes(row, expected)) << byteWidth << " x " << count;
      SoftSurfaceDestroy(row);
    }
  }
}

}  // namespace
