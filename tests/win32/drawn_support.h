// What the tests of the backend's draws share: devices of a given back
// buffer size, pixels moved in and out of any surface through system
// memory, and an over/under frame of two images with a black band between,
// drawn with DeviceDrawRowRuns and checked row by row against its sources.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/reference_frame.h"

// A device on its own hidden window with a `width` x `height` back buffer
// in the screen's format, made once per size and behaviour for the process;
// null when Direct3D refuses.
IDirect3DDevice8* DrawDevice(UINT width, UINT height,
                             DWORD behavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING);

// The formats the plug-in handles.
extern const D3DFORMAT kDrawnFormats[13];

// The bits of a pixel of `format` that hold the picture: all but an X
// format's unused ones.
uint32_t PictureBits(D3DFORMAT format);

// Tightly packed rows of `surface` written or read through an image surface
// and one whole CopyRects; on failure says why.
bool PutThroughSystemMemory(IDirect3DDevice8* device, IDirect3DSurface8* surface,
                            const SurfaceImage& pixels, std::string* why);
bool GetThroughSystemMemory(IDirect3DDevice8* device, IDirect3DSurface8* surface,
                            SurfaceImage* pixels, std::string* why);

// A render-target texture level made by the backend, released with it.
struct TextureLevel {
  TextureLevel() = default;
  TextureLevel(const TextureLevel&) = delete;
  TextureLevel& operator=(const TextureLevel&) = delete;
  ~TextureLevel() { TemporarySurfaceRelease(level); }
  IDirect3DSurface8* surface() const { return reinterpret_cast<IDirect3DSurface8*>(level); }
  PlatformSurface* level = nullptr;
};

// The two eyes of a frame: render-target texture levels of one size and
// format, filled with hashed pixels.
struct Eyes {
  TextureLevel upper;
  TextureLevel lower;
  SurfaceImage upperPixels;
  SurfaceImage lowerPixels;
};
// Makes and fills them; fails the calling test when the runtime refuses.
void MakeEyes(IDirect3DDevice8* device, D3DFORMAT format, UINT width, UINT height, Eyes* eyes);

// How a frame row picks its source row.
enum class RowMap { kIdentity, kEveryOtherRow, kUneven, kBandStyle };
const char* RowMapName(RowMap map);

// Source rows of `rows` frame rows out of `sourceHeight`.
std::vector<uint32_t> MakeRowMap(RowMap map, uint32_t rows, uint32_t sourceHeight);

// Two images of `width` x `height` sources, squeezed one above the other
// into a target of the same size with a black band (an eighth of the
// height) between them: what one DeviceDrawRowRuns call is given.
struct DrawnFrame {
  uint32_t width;
  uint32_t height;
  std::vector<uint32_t> upperMap;
  std::vector<uint32_t> lowerMap;
  DrawnImage images[2];
  Rect band;
  uint32_t bandCount;  // 0 when the frame is too small for a band
};
void MakeDrawnFrame(RowMap map, uint32_t width, uint32_t height, PlatformSurface* upper,
                    PlatformSurface* lower, DrawnFrame* frame);

// Calls DeviceDrawRowRuns with the frame.
int32_t DrawFrame(IDirect3DDevice8* device, IDirect3DSurface8* target, const DrawnFrame& frame,
                  bool* targetWritten);

// First row of `actual` (the target read back) that is not what the frame
// puts there from `upper` and `lower` (the sources' pixels), in the picture
// bits of `format`; -1 when every row is right. `detail` says where and how.
int64_t FirstWrongFrameRow(const SurfaceImage& actual, const SurfaceImage& upper,
                           const SurfaceImage& lower, const DrawnFrame& frame, D3DFORMAT format,
                           std::string* detail);

// Reads `target` back through system memory and expects it to be the frame
// drawn from `eyes`.
void ExpectFrameRight(IDirect3DDevice8* device, IDirect3DSurface8* target, const Eyes& eyes,
                      const DrawnFrame& frame, D3DFORMAT format);
