// The kinds of Direct3D 8 surface a host might hand the plug-in, made on a
// device, and pixels moved in and out of a surface whether it locks or not.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>
#include <string>

#include "tests/support/reference_frame.h"

enum class SurfaceKind {
  kImage,                 // CreateImageSurface: system memory, always lockable
  kLockableRenderTarget,  // CreateRenderTarget, lockable
  kRenderTarget,          // CreateRenderTarget, not lockable
  kRenderTargetTexture,   // level 0 of a render-target texture in the default pool
  kManagedTexture,        // level 0 of a texture in the managed pool
  kBackBuffer,            // the device's back buffer
};

// Every kind, in the order the reports list them.
inline constexpr SurfaceKind kSurfaceKinds[] = {
    SurfaceKind::kImage,          SurfaceKind::kLockableRenderTarget,
    SurfaceKind::kRenderTarget,   SurfaceKind::kRenderTargetTexture,
    SurfaceKind::kManagedTexture, SurfaceKind::kBackBuffer};

// "image-surface", "render-target" and so on: one word, for a report.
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

// Creates a surface of `kind` on `device` into `out`, releasing what it
// held; for the back buffer, hands out the device's own, which must be
// `width` x `height` in `format` (else D3DERR_NOTAVAILABLE). Returns the
// runtime's status; on failure `out` holds nothing.
HRESULT CreateSurface(IDirect3DDevice8* device, SurfaceKind kind, D3DFORMAT format, uint32_t width,
                      uint32_t height, OwnedSurface* out);
void ReleaseSurface(OwnedSurface* surface);

// What LockRect answers when the surface is locked the way the plug-in
// locks it (whole surface, flags 0); unlocked again at once.
HRESULT LockStatus(IDirect3DSurface8* surface);
// True when that lock succeeds.
bool SurfaceLocks(IDirect3DSurface8* surface);

// Writes tightly packed rows into the surface: through a lock when it locks,
// else into an image surface of the same format that CopyRects uploads; a
// multisampled surface through a plain render target and a lockable
// multisampled one, never under its lock. On failure says why.
bool PutPixels(IDirect3DDevice8* device, IDirect3DSurface8* surface, const SurfaceImage& pixels,
               std::string* reason);

// Reads the surface back as tightly packed rows: through a lock when it
// locks, else copied with CopyRects into an image surface that is locked; a
// multisampled surface resolved into a plain render target first. On
// failure says why.
bool GetPixels(IDirect3DDevice8* device, IDirect3DSurface8* surface, SurfaceImage* pixels,
               std::string* reason);
