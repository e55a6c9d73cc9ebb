// PNG decoding: colour types other than RGB, transparency, limits and
// damaged input.
#include "tools/preview/png_read.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>

namespace {

// A PNG written straight through libpng in a format of our choosing.
std::vector<uint8_t> EncodeRaw(uint32_t width, uint32_t height, uint32_t format,
                               const std::vector<uint8_t>& pixels) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = format;
  // The first write passes no buffer, so libpng just stores the size needed in length, and the
  // second write fills a buffer of that size. The row stride of 0 means tightly packed rows.
  png_alloc_size_t length = 0;
  png_image_write_to_memory(&png, nullptr, &length, 0, pixels.data(), 0, nullptr);
  std::vector<uint8_t> bytes(length);
  EXPECT_TRUE(png_image_write_to_memory(&png, bytes.data(), &length, 0, pixels.data(), 0, nullptr))
      << png.message;
  // The second write sets length to the bytes it really wrote, so this drops any unused tail.
  bytes.resize(length);
  return bytes;
}

// Alpha has to be applied and not merely dropped: the opaque pixel stays 200 in the three
// channels, while the transparent one becomes 0 although its grey is also 200.
TEST(DecodePng, GreyWithAlphaBecomesRgbOverBlack) {
  // Two pixels of grey 200: opaque, then fully transparent.
  const std::vector<uint8_t> bytes = EncodeRaw(2, 1, PNG_FORMAT_GA, {200, 255, 200, 0});
  RgbImage image{};
  std::string message;
  ASSERT_EQ(DecodePng(bytes.data(), bytes.size(), PREVIEW_PNG_LIMITS, &image, &message),
            PNG_RESULT_OK)
      << message;
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.pixels, (std::vector<uint8_t>{200, 200, 200, 0, 0, 0}));
}

TEST(DecodePng, RgbRoundTripIsExact) {
  RgbImage original{3, 2, {}};
  // The bytes run from 1 to 239 in steps of 14 without a repeat, so swapped channels, pixels or
  // rows would show.
  for (uint8_t i = 0; i < 18; ++i) original.pixels.push_back(static_cast<uint8_t>(i * 14 + 1));
  std::vector<uint8_t> bytes;
  std::string message;
  ASSERT_EQ(EncodePng(original, &bytes, &message), PNG_RESULT_OK);
  RgbImage decoded{};
  ASSERT_EQ(DecodePng(bytes.data(), bytes.size(), PREVIEW_PNG_LIMITS, &decoded, &message),
            PNG_RESULT_OK);
  EXPECT_EQ(decoded.height, 2u);
  EXPECT_EQ(decoded.pixels, original.pixels);
}

TEST(DecodePng, EachLimitIsCheckedBeforeThePixelsAreRead) {
  const std::vector<uint8_t> bytes = EncodeRaw(6, 4, PNG_FORMAT_GRAY, std::vector<uint8_t>(24));
  // The picture is 6 by 4, which is 24 pixels. Each entry breaks one limit by one: width 6 over 5,
  // height 4 over 3, then 24 pixels over 23.
  const PngLimits limits[] = {{5, 100, 1000}, {100, 3, 1000}, {100, 100, 23}};
  for (const PngLimits& limit : limits) {
    RgbImage image{};
    std::string message;
    EXPECT_EQ(DecodePng(bytes.data(), bytes.size(), limit, &image, &message), PNG_RESULT_TOO_LARGE);
    EXPECT_NE(message.find("6x4"), std::string::npos) << message;
    EXPECT_TRUE(image.pixels.empty());
  }
  RgbImage image{};
  std::string message;
  // Limits are inclusive: a picture that meets the three of them exactly is decoded.
  EXPECT_EQ(DecodePng(bytes.data(), bytes.size(), {6, 4, 24}, &image, &message), PNG_RESULT_OK);
}

TEST(DecodePng, DamagedInputIsRefusedWithoutReadingPastIt) {
  std::vector<uint8_t> good = EncodeRaw(4, 4, PNG_FORMAT_RGB, std::vector<uint8_t>(48, 9));
  // A broken zlib header in the image data.
  std::vector<uint8_t> flipped = good;
  const char tag[] = "IDAT";
  const auto idat = std::search(flipped.begin(), flipped.end(), tag, tag + 4);
  ASSERT_NE(idat, flipped.end());
  // The byte after the four-letter tag is the first of the zlib header. Flipping its bits makes
  // the compression method invalid.
  idat[4] ^= 0xFF;
  // Forty bytes hold the 8-byte signature and the 25-byte IHDR chunk, then break off inside the
  // next chunk. Cutting 20 from the end removes the 12-byte IEND chunk and the last 8 bytes of the
  // image data chunk.
  const std::vector<std::vector<uint8_t>> inputs = {
      {},
      {0x89, 'P', 'N', 'G'},
      std::vector<uint8_t>(good.begin(), good.begin() + 40),
      std::vector<uint8_t>(good.begin(), good.end() - 20),
      flipped,
  };
  for (const std::vector<uint8_t>& input : inputs) {
    SCOPED_TRACE(input.size());
    // A copy of exactly the input's size, so reading past it is caught by
    // the sanitizers.
    std::vector<uint8_t> exact(input);
    RgbImage image{};
    std::string message;
    // The empty input goes in as a null pointer with size 0, which must be refused like the
    // others.
    EXPECT_EQ(DecodePng(exact.empty() ? nullptr : exact.data(), exact.size(), PREVIEW_PNG_LIMITS,
                        &image, &message),
              PNG_RESULT_NOT_DECODED);
    EXPECT_NE(message.find("not a readable PNG"), std::string::npos) << message;
    EXPECT_TRUE(image.pixels.empty());
  }
}

}  // namespace
