// The preview tool's picture loading under hostile input: any bytes either
// decode within the tool's size limits or give a message, and a decoded picture
// goes into a page-guarded surface of any format the tool knows and back out,
// and survives a PNG round trip unchanged.
//
// The first input byte steers the harness; the rest is the file. Chunk
// checksums are recomputed unless the first byte's low bit asks to keep them,
// so that mutations inside chunks reach the decoder rather than its checksum
// test.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/software/software_host.h"
#include "tools/preview/png_read.h"
#include "tools/preview/surface_pixels.h"

namespace {

constexpr uint64_t kMaxSurfacePixels = 65536;  // larger pictures skip the surface pass

// The tool's width and height limits, with a smaller pixel count: pictures of
// tens of megabytes, decoded thousands of times a second, would leave the
// process's memory to the allocator's fragmentation rather than to the code.
constexpr PngLimits kLimits = {PREVIEW_PNG_LIMITS.maxWidth, PREVIEW_PNG_LIMITS.maxHeight,
                               uint64_t{1} << 20};

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "png_load_fuzz: %s\n", what);
    __builtin_trap();
  }
}

uint32_t ReadBigEndian(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool HasSignature(const std::vector<uint8_t>& file) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return file.size() >= 8 && std::memcmp(file.data(), kSignature, 8) == 0;
}

// Walks the chunks that lie wholly in the file; returns the first one that
// does not, or the file's end. With `fix`, rewrites each whole chunk's
// checksum to match its type and data.
size_t WalkChunks(std::vector<uint8_t>* file, bool fix) {
  size_t at = 8;
  while (file->size() - at >= 12) {
    const uint32_t length = ReadBigEndian(file->data() + at);
    if (length > file->size() - at - 12) return at;
    if (fix) {
      const uint8_t* typeAndData = file->data() + at + 4;
      const uint32_t crc = static_cast<uint32_t>(crc32(0, typeAndData, length + 4));
      uint8_t* stored = file->data() + at + 8 + length;
      for (int i = 0; i < 4; ++i) stored[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
    at += size_t{length} + 12;
  }
  return at;
}

// libpng takes memory for a text or other ancillary chunk's declared length
// before it reads the chunk, so a few bytes claiming a chunk of gigabytes
// cost gigabytes (and seconds under the sanitizers) before the file is found
// short. Such inputs say nothing about the code under test; a chunk that
// runs a little past a truncated file is still tried.
bool ClaimsHugeChunk(std::vector<uint8_t>* file) {
  const size_t at = WalkChunks(file, false);
  return file->size() - at >= 8 && ReadBigEndian(file->data() + at) > (1u << 20);
}

std::vector<uint32_t> KnownFormats() {
  std::vector<uint32_t> formats;
  const std::string list = PreviewFormatList();
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find('|', start);
    if (end == std::string::npos) end = list.size();
    const uint32_t format = PreviewFormatFromName(list.substr(start, end - start).c_str());
    Check(format != 0, "a listed format has no code");
    formats.push_back(format);
    start = end + 1;
  }
  return formats;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint32_t> formats = KnownFormats();
  if (size == 0) return 0;
  const uint8_t steering = data[0];
  std::vector<uint8_t> file(data + 1, data + size);
  if (HasSignature(file)) {
    if (ClaimsHugeChunk(&file)) return 0;
    if ((steering & 1) == 0) WalkChunks(&file, true);
  }

  RgbImage image{};
  std::string message;
  const PngResult result = DecodePng(file.data(), file.size(), kLimits, &image, &message);
  Check(
      result == PNG_RESULT_OK || result == PNG_RESULT_NOT_DECODED || result == PNG_RESULT_TOO_LARGE,
      "result outside the decoder's codes");
  if (result != PNG_RESULT_OK) {
    Check(!message.empty(), "failure without a message");
    Check(image.width == 0 && image.height == 0 && image.pixels.empty(),
          "failure left a picture behind");
    return 0;
  }
  Check(image.width >= 1 && image.height >= 1, "empty picture decoded");
  Check(image.width <= kLimits.maxWidth && image.height <= kLimits.maxHeight &&
            uint64_t{image.width} * image.height <= kLimits.maxPixels,
        "picture over the limits decoded");
  Check(image.pixels.size() == size_t{image.width} * image.height * 3,
        "pixel buffer does not match the size");
  if (uint64_t{image.width} * image.height > kMaxSurfacePixels) return 0;

  std::vector<uint8_t> encoded;
  Check(EncodePng(image, &encoded, &message) == PNG_RESULT_OK, "decoded picture not encodable");
  RgbImage again{};
  Check(DecodePng(encoded.data(), encoded.size(), kLimits, &again, &message) == PNG_RESULT_OK &&
            again.width == image.width && again.height == image.height &&
            again.pixels == image.pixels,
        "PNG round trip changed the picture");

  const uint32_t format = formats[(steering >> 1) % formats.size()];
  PlatformSurface* surface = SoftSurfaceCreate(format, image.width, image.height);
  Check(surface != nullptr, "no surface for a decoded picture");
  WriteRgbToSurface(image, surface);
  const RgbImage back = ReadRgbFromSurface(surface);
  Check(back.width == image.width && back.height == image.height &&
            back.pixels.size() == image.pixels.size(),
        "surface read back at another size");
  // The 8-bit-per-channel formats keep every colour exactly.
  if (format == 20 || format == 21 || format == 22) {
    Check(back.pixels == image.pixels, "8-bit colour surface changed the picture");
  }
  SoftSurfaceDestroy(surface);
  return 0;
}
