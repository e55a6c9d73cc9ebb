// The kinds of surface a host may hand the plug-in, made on a device whose
// back buffer locks, and pixels moved in and out of them whether they lock
// or not.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>

#include "tests/support/reference_frame.h"

// A second device, on its own hidden window, created once per process with
// D3DPRESENTFLAG_LOCKABLE_BACKBUFFER; its back buffer is kFrameWidth x
// kFrameHeight in the screen's format. Null when Direct3D refuses.
constexpr UINT kFrameWidth = 48;
constexpr UINT kFrameHeight = 37;
IDirect3DDevice8* LockableBackBufferDevice();

// The parameters LockableBackBufferDevice was created with, for Reset.
D3DPRESENT_PARAMETERS LockableBackBufferParameters();

enum class SurfaceKind {
  kImage,                 // CreateImageSurface
  kLockableRenderTarget,  // CreateRenderTarget, lockable
  kRenderTarget,          // CreateRenderTarget, not lockable
  kRenderTargetTexture,   // level 0 of a render-target texture, default pool
  kManagedTexture,        // level 0 of a texture in the managed pool
  kBackBuffer,            // the device's own back buffer
};

const char* SurfaceKindName(SurfaceKind kind);

// A surface with the texture that owns it, if any; released on destruction.
struct OwnedSurface {
  OwnedSurface() = default;
  OwnedSurface(const OwnedSurface&) = delete;
  OwnedSurface& operator=(const OwnedSurface&) = delete;
  ~OwnedSurface();

  IDirect3DSurface8* surface = nullptr;
  IDirect3DTexture8* texture = nullptr;
};

// Creates a `width` x `height` surface of `kind` on `device`; for the back
// buffer, takes a reference to the device's own, which must match. Returns
// the runtime's status.
HRESULT CreateSurface(IDirect3DDevice8* device, SurfaceKind kind, D3DFORMAT format, UINT width,
                      UINT height, OwnedSurface* out);

// True when the surface locks the way the plug-in locks it.
bool SurfaceLocks(IDirect3DSurface8* surface);

// The bits of a pixel a render target keeps: X8R8G8B8's unused byte may
// read back as anything.
uint32_t ColourBits(D3DFORMAT format);

// Tightly packed rows of hashed bytes for a `width` x `height` surface.
SurfaceImage PatternPixels(D3DFORMAT format, UINT width, UINT height, uint32_t seed);

// Writes tightly packed rows into the surface: through a lock when it locks,
// else into an image surface that CopyRects uploads. Fails the calling test
// on error.
void PutPixels(IDirect3DDevice8* device, IDirect3DSurface8* surface, const SurfaceImage& pixels);

// The surface as tightly packed rows: through a lock when it locks, else
// copied with CopyRects into an image surface. Fails the calling test on
// error.
SurfaceImage GetPixels(IDirect3DDevice8* device, IDirect3DSurface8* surface);

// First row of a `width`-pixel frame where a pixel's `colourBits` differ;
// -1 when none does.
int64_t FirstDifferentPixelRow(const SurfaceImage& actual, const SurfaceImage& expected, UINT width,
                               UINT height, uint32_t colourBits);

// The object's reference count, left as it was.
ULONG ReferenceCount(IUnknown* object);
