/*
 * Builds over/under frames for the draw tests and works out on the CPU what they should look like.
 * MakeEyes fills two source levels with known pixels, MakeDrawnFrame lays out the images, row maps
 * and band, and DrawFrame hands them to the backend. The target is then copied back, and
 * FirstWrongFrameRow derives each expected pixel from the same row maps and source pixels. Because
 * drawing and checking share one DrawnFrame, it must stay unchanged between the two. The list of
 * devices inside DrawDevice is the only state kept between calls.
 */
#include "tests/win32/drawn_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "tests/win32/win32_support.h"
#include "tools/selftest/d3d_status.h"

namespace {

struct MadeDevice {
  UINT width;
  UINT height;
  DWORD behavior;
  IDirect3DDevice8* device;
};

// Copies the pixel's one to four bytes into a zeroed value, so on a little-endian machine a narrow
// pixel sits in the low bits with zeros above. With 2 bytes per pixel and a pitch of 74, pixel (3,
// 2) starts at byte 74 * 2 + 3 * 2 = 154. More than 4 bytes per pixel would overrun `value`.
uint32_t PixelOf(const SurfaceImage& image, uint32_t x, uint32_t y) {
  uint32_t value = 0;
  std::memcpy(&value,
              image.bytes.data() + size_t(image.pitch) * y + size_t(x) * image.bytesPerPixel,
              image.bytesPerPixel);
  return value;
}

}  // namespace

// Looks for an earlier device with the same size and behaviour before making one. The list keeps
// its devices for the life of the process, so callers must not release what they get, and states
// set on a device are still there for the next test that asks for it.
IDirect3DDevice8* DrawDevice(UINT width, UINT height, DWORD behavior) {
  static std::vector<MadeDevice> made;
  for (const MadeDevice& device : made) {
    if (device.width == width && device.height == height && device.behavior == behavior) {
      return device.device;
    }
  }
  D3DPRESENT_PARAMETERS parameters;
  IDirect3DDevice8* device =
      CreateHiddenWindowDevice(width, height, 0, &parameters, D3DMULTISAMPLE_NONE, behavior);
  // A null device is stored too, so a refused combination returns null at once the next time
  // instead of being tried again.
  made.push_back(MadeDevice{width, height, behavior, device});
  return device;
}

const D3DFORMAT kDrawnFormats[13] = {
    D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R8G8B8,   D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
    D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_R3G3B2, D3DFMT_A8R3G3B2,
    D3DFMT_A8,       D3DFMT_A8P8,     D3DFMT_P8};

uint32_t PictureBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_X8R8G8B8:
      return 0x00FFFFFF;
    case D3DFMT_X1R5G5B5:
      return 0x7FFF;
    case D3DFMT_X4R4G4B4:
      return 0x0FFF;
    default: {
      const uint32_t bytes = StorageBytesPerPixel(format);
      // Four bytes are handled apart because shifting a 32-bit value by 32 is undefined. Three
      // bytes give (1 << 24) - 1 = 0xFFFFFF, one byte gives 0xFF.
      return bytes >= 4 ? 0xFFFFFFFF : (1u << (8 * bytes)) - 1;
    }
  }
}

// `pixels` must have the surface's width, height and pixel size: the loop takes its row count from
// the surface and its row length from `pixels`, and does not compare them.
bool PutThroughSystemMemory(IDirect3DDevice8* device, IDirect3DSurface8* surface,
                            const SurfaceImage& pixels, std::string* why) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  IDirect3DSurface8* image = nullptr;
  HRESULT status = device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &image);
  if (FAILED(status)) {
    *why = "no image surface: " + StatusText(status);
    return false;
  }
  D3DLOCKED_RECT locked{};
  status = image->LockRect(&locked, nullptr, 0);
  if (SUCCEEDED(status)) {
    for (UINT y = 0; y < desc.Height; ++y) {
      // The two pitches differ when the runtime pads its rows. A row of 37 three-byte pixels is
      // 111 bytes here, while the locked rows may lie further apart.
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(locked.Pitch) * y,
                  pixels.bytes.data() + size_t(pixels.pitch) * y, size_t(pixels.pitch));
    }
    image->UnlockRect();
    // CopyRects does not convert formats, which is why the image surface was made from the
    // target's own description. The copy has to wait until the image is unlocked.
    status = device->CopyRects(image, nullptr, 0, surface, nullptr);
  }
  image->Release();
  if (FAILED(status)) *why = "upload refused: " + StatusText(status);
  return SUCCEEDED(status);
}

bool GetThroughSystemMemory(IDirect3DDevice8* device, IDirect3DSurface8* surface,
                            SurfaceImage* pixels, std::string* why) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  IDirect3DSurface8* image = nullptr;
  HRESULT status = device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &image);
  if (FAILED(status)) {
    *why = "no image surface: " + StatusText(status);
    return false;
  }
  // The reverse order of an upload: copy first, then lock. Each later step runs only if the one
  // before succeeded, and `pixels` is left alone unless all of them do.
  status = device->CopyRects(surface, nullptr, 0, image, nullptr);
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(status)) status = image->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  if (SUCCEEDED(status)) {
    const uint32_t bytes = StorageBytesPerPixel(desc.Format);
    *pixels = SurfaceImage{std::vector<uint8_t>(size_t(desc.Width) * desc.Height * bytes),
                           static_cast<int32_t>(desc.Width * bytes), bytes};
    for (UINT y = 0; y < desc.Height; ++y) {
      std::memcpy(pixels->bytes.data() + size_t(pixels->pitch) * y,
                  static_cast<const uint8_t*>(locked.pBits) + size_t(locked.Pitch) * y,
                  size_t(pixels->pitch));
    }
    image->UnlockRect();
  }
  image->Release();
  if (FAILED(status)) *why = "readback refused: " + StatusText(status);
  return SUCCEEDED(status);
}

// Returns void because the ASSERT macros leave the function with a plain return, so callers wrap
// it in ASSERT_NO_FATAL_FAILURE to stop as well. Levels made before a failure belong to `eyes` and
// go with it. The two seeds differ so that a row taken from the wrong eye is noticed.
void MakeEyes(IDirect3DDevice8* device, D3DFORMAT format, UINT width, UINT height, Eyes* eyes) {
  for (TextureLevel* level : {&eyes->upper, &eyes->lower}) {
    ASSERT_EQ(DeviceCreateTemporaryRenderTargetTexture(AsDevice(device), format, width, height,
                                                       &level->level),
              PLATFORM_D3D_OK);
  }
  const uint32_t bytes = StorageBytesPerPixel(format);
  eyes->upperPixels = HashedImage(width, height, bytes, 1);
  eyes->lowerPixels = HashedImage(width, height, bytes, 2);
  std::string why;
  ASSERT_TRUE(PutThroughSystemMemory(device, eyes->upper.surface(), eyes->upperPixels, &why))
      << why;
  ASSERT_TRUE(PutThroughSystemMemory(device, eyes->lower.surface(), eyes->lowerPixels, &why))
      << why;
}

const char* RowMapName(RowMap map) {
  switch (map) {
    case RowMap::kIdentity:
      return "identity";
    case RowMap::kEveryOtherRow:
      return "every other row";
    case RowMap::kUneven:
      return "uneven";
    case RowMap::kBandStyle:
      return "band style";
  }
  return "?";
}

std::vector<uint32_t> MakeRowMap(RowMap map, uint32_t rows, uint32_t sourceHeight) {
  std::vector<uint32_t> rowMap(rows);
  // The band style repeats row 0 for the first eighth, then squeezes.
  const uint32_t repeated = map == RowMap::kBandStyle ? (rows / 8 > 0 ? rows / 8 : 1) : 0;
  for (uint32_t i = 0; i < rows; ++i) {
    uint64_t row = 0;
    switch (map) {
      case RowMap::kIdentity:
        row = i;
        break;
      case RowMap::kEveryOtherRow:
        row = 2ull * i;
        break;
      case RowMap::kUneven:
        // Widened to 64 bits before multiplying so that large sizes cannot overflow. The division
        // rounds down, which makes the steps between source rows uneven.
        row = uint64_t{i} * sourceHeight / rows;
        break;
      case RowMap::kBandStyle:
        // For 21 rows out of 48, `repeated` is 2: rows 0 to 2 give source row 0, row 3 gives 48 /
        // 19 = 2 and row 20 gives 18 * 48 / 19 = 45. The divisor cannot be zero, as this side is
        // reached only when i >= repeated, hence rows > repeated.
        row = i < repeated ? 0 : uint64_t{i - repeated} * sourceHeight / (rows - repeated);
        break;
    }
    // Holds the row inside the source: doubling row 30 gives 60, which becomes 47 in a 48-row
    // source. `sourceHeight` must be at least 1, or the subtraction wraps around.
    rowMap[i] = row < sourceHeight ? static_cast<uint32_t>(row) : sourceHeight - 1;
  }
  return rowMap;
}

// The images point into the frame's own row maps, so a copied DrawnFrame would still refer to the
// maps of the first one, and resizing a map would leave its pointer dangling. An odd row left over
// goes to the lower image: a height of 23 gives 10 upper rows, a band of 2 and 11 lower rows.
void MakeDrawnFrame(RowMap map, uint32_t width, uint32_t height, PlatformSurface* upper,
                    PlatformSurface* lower, DrawnFrame* frame) {
  const uint32_t band = height / 8;
  const uint32_t upperRows = (height - band) / 2;
  const uint32_t lowerTop = upperRows + band;
  frame->width = width;
  frame->height = height;
  frame->upperMap = MakeRowMap(map, upperRows, height);
  frame->lowerMap = MakeRowMap(map, height - lowerTop, height);
  const int32_t w = static_cast<int32_t>(width);
  const int32_t h = static_cast<int32_t>(height);
  const Rect whole{0, 0, w, h};
  frame->images[0] = DrawnImage{upper,
                                width,
                                height,
                                whole,
                                Rect{0, 0, w, static_cast<int32_t>(upperRows)},
                                frame->upperMap.data(),
                                0,
                                upperRows};
  frame->images[1] = DrawnImage{lower,
                                width,
                                height,
                                whole,
                                Rect{0, static_cast<int32_t>(lowerTop), w, h},
                                frame->lowerMap.data(),
                                0,
                                height - lowerTop};
  frame->band = Rect{0, static_cast<int32_t>(upperRows), w, static_cast<int32_t>(lowerTop)};
  // Below a height of 8 the band rounds down to no rows, and its rectangle is then empty.
  frame->bandCount = band > 0 ? 1 : 0;
}

int32_t DrawFrame(IDirect3DDevice8* device, IDirect3DSurface8* target, const DrawnFrame& frame,
                  bool* targetWritten) {
  return DeviceDrawRowRuns(AsDevice(device), AsSurface(target), frame.images, 2, &frame.band,
                           frame.bandCount, targetWritten);
}

int64_t FirstWrongFrameRow(const SurfaceImage& actual, const SurfaceImage& upper,
                           const SurfaceImage& lower, const DrawnFrame& frame, D3DFORMAT format,
                           std::string* detail) {
  const uint32_t bits = PictureBits(format);
  const uint32_t lowerTop = static_cast<uint32_t>(frame.images[1].frame.top);
  for (uint32_t y = 0; y < frame.height; ++y) {
    const bool inUpper = y < frame.upperMap.size();
    const bool inLower = y >= lowerTop;
    // A row that belongs to neither image is in the band and has no source.
    const SurfaceImage* source = inUpper ? &upper : inLower ? &lower : nullptr;
    const uint32_t sourceRow = inUpper   ? frame.upperMap[y]
                               : inLower ? frame.lowerMap[y - lowerTop]
                                         : 0;
    for (uint32_t x = 0; x < frame.width; ++x) {
      // Band pixels must be zero in all picture bits. In a format with alpha those include the
      // alpha bits, so opaque black would count as wrong.
      const uint32_t expected = source != nullptr ? PixelOf(*source, x, sourceRow) & bits : 0;
      const uint32_t got = PixelOf(actual, x, y) & bits;
      if (got == expected) continue;
      std::ostringstream text;
      text << "row " << y << " column " << x << ": 0x" << std::hex << got << ", expected 0x"
           << expected << std::dec;
      if (source != nullptr) {
        text << " (" << (inUpper ? "upper" : "lower") << " source row " << sourceRow << ")";
      } else {
        text << " (black band)";
      }
      *detail = text.str();
      return y;
    }
  }
  return -1;
}

// A failed readback ends this function but not its caller, and a wrong row is a non-fatal failure,
// so a test looping over cases goes on to the next one.
void ExpectFrameRight(IDirect3DDevice8* device, IDirect3DSurface8* target, const Eyes& eyes,
                      const DrawnFrame& frame, D3DFORMAT format) {
  SurfaceImage actual;
  std::string why;
  ASSERT_TRUE(GetThroughSystemMemory(device, target, &actual, &why)) << why;
  std::string wrong;
  EXPECT_EQ(FirstWrongFrameRow(actual, eyes.upperPixels, eyes.lowerPixels, frame, format, &wrong),
            -1)
      << wrong;
}
