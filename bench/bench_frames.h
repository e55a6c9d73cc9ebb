// Frames, settings and checks shared by the benchmark cases: eye images on
// software surfaces, slot settings loaded the way the host loads them, and the
// row a squeezed half takes from its eye image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/software/software_host.h"
#include "tests/support/emulated_runtimes.h"

constexpr uint32_t kFormatX8R8G8B8 = 22;

struct FrameSize {
  uint32_t width;
  uint32_t height;
};

inline constexpr FrameSize kFrameSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};

struct Bands {
  uint32_t top;
  uint32_t middle;
  uint32_t bottom;
};

// No bands, one middle band, and all three.
inline constexpr Bands kBandSets[] = {{0, 0, 0}, {0, 45, 0}, {10, 20, 10}};

// "10-20-10".
std::string BandsName(Bands bands);

// The two eye images of one frame: `left` is composed in place.
struct EyePair {
  PlatformSurface* left;
  PlatformSurface* right;
  PlatformDevice device;
};

// Two X8R8G8B8 surfaces of the given size and kind, each row of each eye
// different, on a device that behaves as `runtime` does. By default the
// kind a host hands over most (a render target that locks, where the
// device clears the bands) on a runtime that copies within one surface.
EyePair CreateEyePair(FrameSize size, SoftSurfaceKind kind = SoftSurfaceKind::kLockableRenderTarget,
                      EmulatedRuntime runtime = EmulatedRuntime::kLenient);
void DestroyEyePair(EyePair& pair);

// Fills every pixel with a value unique to (eye, row, column).
void FillEye(uint8_t* bits, int32_t pitch, FrameSize size, uint32_t eye);

// Writes the slot's four values to the software registry and loads them
// through the initialise hook, as the host does.
void LoadSlot(uint32_t slot, uint32_t leftOnTop, Bands bands);

// The source row that row `row` of a half of `halfRows` rows takes from an
// eye image of `height` rows: floor(row x height / halfRows).
uint32_t SourceRowOfHalf(uint32_t row, uint32_t height, uint32_t halfRows);

// Checks a squeezed frame of `size` with the left eye's image in the upper
// half (size.height / 2 rows) and the right eye's in the lower half, from eyes
// filled by FillEye: row i of a half must hold eye row SourceRowOfHalf(i) +
// `phase`. Returns the first frame row that differs, or -1.
int64_t FirstWrongSqueezedRow(const uint8_t* frame, int32_t pitch, FrameSize size, uint32_t phase);

// Composes one frame through the display hook (left eye on top, no bands)
// and checks it with phase 0. Leaves slot 0 loaded that way.
bool PluginSqueezeMatches(FrameSize size);

// "1920x1080".
std::string SizeName(FrameSize size);

// The memcpy floor of the frame size, "memcpy/1920x1080", and the label
// naming it as a case's floor, read by the table script.
std::string MemcpyName(FrameSize size);
std::string MemcpyReference(FrameSize size);

// Bytes of one X8R8G8B8 frame.
size_t FrameBytes(FrameSize size);
