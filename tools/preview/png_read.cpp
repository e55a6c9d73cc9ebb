// libpng's simplified interface does the decoding; it keeps its error jumps
// to itself, so no C++ frame is ever skipped.
#include "tools/preview/png_read.h"

#include <png.h>

#include <cstring>

PngResult DecodePng(const uint8_t* bytes, size_t size, const PngLimits& limits, RgbImage* image,
                    std::string* message) {
  // Emptied before anything can fail, so that each failure return below leaves no stale picture
  // behind.
  image->width = 0;
  image->height = 0;
  image->pixels.clear();
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (bytes == nullptr || size == 0 || !png_image_begin_read_from_memory(&png, bytes, size)) {
    *message = std::string("not a readable PNG: ") + (size == 0 ? "empty file" : png.message);
    png_image_free(&png);
    return PNG_RESULT_NOT_DECODED;
  }
  // One side is widened to 64 bits before multiplying, because 65536 x 65536 would wrap to 0 in 32
  // bits.
  if (png.width > limits.maxWidth || png.height > limits.maxHeight ||
      uint64_t{png.width} * png.height > limits.maxPixels) {
    *message = "picture of " + std::to_string(png.width) + "x" + std::to_string(png.height) +
               " pixels is larger than the limit of " + std::to_string(limits.maxWidth) + "x" +
               std::to_string(limits.maxHeight) + " and " + std::to_string(limits.maxPixels) +
               " pixels";
    png_image_free(&png);
    return PNG_RESULT_TOO_LARGE;
  }
  // Must be set before PNG_IMAGE_SIZE, which works from it: at three bytes a pixel, a 4x2 picture
  // takes 24 bytes.
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  png_color black{0, 0, 0};
  // The 0 is the row stride and asks for rows packed without padding, the layout the surface code
  // indexes by.
  if (!png_image_finish_read(&png, &black, pixels.data(), 0, nullptr)) {
    *message = std::string("not a readable PNG: ") + png.message;
    png_image_free(&png);
    return PNG_RESULT_NOT_DECODED;
  }
  image->width = png.width;
  image->height = png.height;
  image->pixels = std::move(pixels);
  return PNG_RESULT_OK;
}
