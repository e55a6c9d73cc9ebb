// The encoding is stb_image_write's, which builds the same for Linux and for
// Windows; it writes through a callback into memory, never to a file.
#include "tools/common/png_write.h"

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <climits>

namespace {

void AppendBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(context);
  const auto* first = static_cast<const uint8_t*>(data);
  bytes->insert(bytes->end(), first, first + size);
}

}  // namespace

PngResult EncodePng(const RgbImage& image, std::vector<uint8_t>* bytes, std::string* message) {
  bytes->clear();
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != size_t{image.width} * image.height * 3) {
    *message = "picture buffer does not match its size";
    return PNG_RESULT_NOT_ENCODED;
  }
  // stb takes the sizes and the row length as int.
  if (image.width > INT_MAX / 3 || image.height > INT_MAX) {
    *message = "picture too large to encode";
    return PNG_RESULT_NOT_ENCODED;
  }
  const int width = static_cast<int>(image.width);
  if (stbi_write_png_to_func(AppendBytes, bytes, width, static_cast<int>(image.height), 3,
                             image.pixels.data(), width * 3) == 0) {
    bytes->clear();
    *message = "PNG encoding failed";
    return PNG_RESULT_NOT_ENCODED;
  }
  return PNG_RESULT_OK;
}
