// The Direct3D 8 side of the self-test: one windowed HAL device on the
// default adapter, the kinds of surface a host might hand the plug-in, and
// moving pixels in and out of surfaces that may not lock.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>
#include <string>

#include "tests/support/reference_frame.h"

struct Device {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  // The same device behind a wrapper whose CopyRects refuses a copy within
  // one surface, as the Direct3D 8 reference says; for composing the other
  // way on this machine.
  IDirect3DDevice8* refusing = nullptr;
  HWND window = nullptr;
  D3DFORMAT desktopFormat = D3DFMT_UNKNOWN;
  UINT desktopWidth = 0;
  UINT desktopHeight = 0;
  std::string adapter;  // description, driver and version, for the report
};

// Creates the device on a hidden window with a lockable back buffer of
// `width` x `height` in the desktop format, and its refusing wrapper. On
// failure says why.
bool CreateDevice(uint32_t width, uint32_t height, Device* device, std::string* reason);
void ReleaseDevice(Device* device);

enum class SurfaceKind {
  kImage,                 // CreateImageSurface: system memory, always lockable
  kLockableRenderTarget,  // CreateRenderTarget, lockable
  kRenderTarget,          // CreateRenderTarget, not lockable
  kRenderTargetTexture,   // level 0 of a render-target texture in the default pool
  kBackBuffer,            // the device's back buffer
};

// "image-surface", "render-target" and so on: one word, for the report.
const char* SurfaceKindName(SurfaceKind kind);

// A surface of a kind, with the texture that owns it, if any; released when
// it goes out of scope.
struct OwnedSurface {
  OwnedSurface() = default;
  OwnedSurface(const OwnedSurface&) = delete;
  OwnedSurface& operator=(const OwnedSurface&) = delete;
  ~OwnedSurface();

  IDirect3DSurface8* surface = nullptr;
  IDirect3DTexture8* texture = nullptr;
};

// Creates a surface of `kind` into `out`, releasing what it held; for the
// back buffer, hands out the device's own. Returns the runtime's status.
HRESULT CreateSurface(const Device& device, SurfaceKind kind, D3DFORMAT format, uint32_t width,
                      uint32_t height, OwnedSurface* out);
void ReleaseSurface(OwnedSurface* surface);

// True when the surface locks the way the plug-in locks it (whole surface,
// flags 0).
bool SurfaceLocks(IDirect3DSurface8* surface);

// Writes tightly packed rows into the surface: through a lock when it locks,
// else into an image surface of the same format that CopyRects uploads.
bool PutPixels(const Device& device, IDirect3DSurface8* surface, const SurfaceImage& pixels,
               std::string* reason);

// Reads the surface back as tightly packed rows: through a lock when it
// locks, else copied with CopyRects into an image surface that is locked.
bool GetPixels(const Device& device, IDirect3DSurface8* surface, SurfaceImage* pixels,
               std::string* reason);

// How the runtime answers a CopyRects whose source and destination are the
// same surface (one row moved down by one), on a small surface of `kind`.
struct SameSurfaceCopy {
  bool tried = false;  // false: no such surface could be made, written or read
  HRESULT status = D3D_OK;
  bool moved = false;  // the row arrived where it was sent
};
SameSurfaceCopy ProbeCopyWithinOneSurface(const Device& device, SurfaceKind kind);

// "0x8876086C D3DERR_INVALIDCALL" and the like.
std::string StatusText(HRESULT status);
