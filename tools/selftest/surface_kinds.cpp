/*
 * Creates Direct3D 8 surfaces of several kinds and moves pixels between them and tightly packed
 * memory. PutPixels and GetPixels first try to lock the surface, and go through an image surface
 * and CopyRects when it does not lock. A multisampled surface is routed through a plain render
 * target, for which they call themselves once more. Surfaces held in an OwnedSurface are released
 * when it goes out of scope, so the multisampled paths can return early.
 */
#include "tools/selftest/surface_kinds.h"

#include <cstring>

#include "tools/selftest/d3d_status.h"
#include "tools/selftest/pixel_rows.h"

const char* SurfaceKindName(SurfaceKind kind) {
  switch (kind) {
    case SurfaceKind::kImage:
      return "image-surface";
    case SurfaceKind::kLockableRenderTarget:
      return "lockable-render-target";
    case SurfaceKind::kRenderTarget:
      return "render-target";
    case SurfaceKind::kRenderTargetTexture:
      return "render-target-texture";
    case SurfaceKind::kManagedTexture:
      return "managed-texture";
    case SurfaceKind::kBackBuffer:
      return "back-buffer";
  }
  // Reached only by a value that is none of the enumerators above.
  return "?";
}

HRESULT CreateSurface(IDirect3DDevice8* device, SurfaceKind kind, D3DFORMAT format, uint32_t width,
                      uint32_t height, OwnedSurface* out) {
  // Gives up what `out` still holds, whose references would be lost when the new pointers are
  // stored. `out` must therefore be initialised, with null pointers if it is empty.
  ReleaseSurface(out);
  switch (kind) {
    case SurfaceKind::kImage:
      return device->CreateImageSurface(width, height, format, &out->surface);
    case SurfaceKind::kLockableRenderTarget:
    case SurfaceKind::kRenderTarget:
      // Both kinds use the same call and differ only in its lockable flag.
      return device->CreateRenderTarget(width, height, format, D3DMULTISAMPLE_NONE,
                                        kind == SurfaceKind::kLockableRenderTarget, &out->surface);
    case SurfaceKind::kRenderTargetTexture:
    case SurfaceKind::kManagedTexture: {
      // Usage and pool change together, because Direct3D 8 accepts render-target textures only in
      // the default pool.
      const bool target = kind == SurfaceKind::kRenderTargetTexture;
      HRESULT status =
          device->CreateTexture(width, height, 1, target ? D3DUSAGE_RENDERTARGET : 0, format,
                                target ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &out->texture);
      // The surface is the texture's single level and carries a reference of its own, so both
      // pointers are kept and both are released. If the level cannot be had, the texture is given
      // back too.
      if (SUCCEEDED(status)) status = out->texture->GetSurfaceLevel(0, &out->surface);
      if (FAILED(status)) ReleaseSurface(out);
      return status;
    }
    case SurfaceKind::kBackBuffer: {
      // Nothing is created here: the device hands out its existing back buffer with a reference
      // added, which ReleaseSurface later returns.
      HRESULT status = device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &out->surface);
      if (FAILED(status)) return status;
      D3DSURFACE_DESC desc{};
      out->surface->GetDesc(&desc);
      // An existing buffer can only be compared with the request. Asking for 800x600 on a 640x480
      // device releases the buffer and answers D3DERR_NOTAVAILABLE.
      if (desc.Format != format || desc.Width != width || desc.Height != height) {
        ReleaseSurface(out);
        return D3DERR_NOTAVAILABLE;
      }
      return D3D_OK;
    }
  }
  return D3DERR_INVALIDCALL;
}

void ReleaseSurface(OwnedSurface* surface) {
  if (surface->surface != nullptr) surface->surface->Release();
  if (surface->texture != nullptr) surface->texture->Release();
  // Clearing the pointers makes a second call harmless, such as the destructor's after an explicit
  // release.
  surface->surface = nullptr;
  surface->texture = nullptr;
}

OwnedSurface::~OwnedSurface() { ReleaseSurface(this); }

HRESULT LockStatus(IDirect3DSurface8* surface) {
  D3DLOCKED_RECT locked{};
  // Locks the whole surface just to learn the answer. A lock that succeeded is undone at once,
  // because the surface could not be copied or drawn to while locked.
  const HRESULT status = surface->LockRect(&locked, nullptr, 0);
  if (SUCCEEDED(status)) surface->UnlockRect();
  return status;
}

bool SurfaceLocks(IDirect3DSurface8* surface) { return SUCCEEDED(LockStatus(surface)); }

namespace {

// Copies rows between a lock and tightly packed rows.
void CopyRows(uint8_t* to, size_t toPitch, const uint8_t* from, size_t fromPitch, size_t rowBytes,
              uint32_t rows) {
  // The two pitches may differ, since a locked surface can have padding after its pixels. Five
  // pixels of 4 bytes fill 20 bytes: with a locked pitch of 32 the rows start at 0, 32 and 64
  // there, and at 0, 20 and 40 in packed memory. Padding is neither read nor written.
  for (uint32_t y = 0; y < rows; ++y) std::memcpy(to + toPitch * y, from + fromPitch * y, rowBytes);
}

bool LockedWrite(IDirect3DSurface8* surface, const D3DSURFACE_DESC& desc,
                 const SurfaceImage& pixels) {
  D3DLOCKED_RECT locked{};
  if (FAILED(surface->LockRect(&locked, nullptr, 0))) return false;
  // The image's pitch is used both as the step between its rows and as the number of bytes copied
  // from each. The image must therefore be tightly packed and have the surface's size and format.
  CopyRows(static_cast<uint8_t*>(locked.pBits), size_t(locked.Pitch), pixels.bytes.data(),
           size_t(pixels.pitch), size_t(pixels.pitch), desc.Height);
  surface->UnlockRect();
  return true;
}

bool LockedRead(IDirect3DSurface8* surface, const D3DSURFACE_DESC& desc, SurfaceImage* pixels) {
  D3DLOCKED_RECT locked{};
  if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return false;
  // The result is sized from the surface and not from its locked pitch: 640x480 at 4 bytes a pixel
  // gives a pitch of 2560 and 1228800 bytes.
  const uint32_t bytes = FormatBytes(desc.Format);
  *pixels = SurfaceImage{std::vector<uint8_t>(size_t(desc.Width) * desc.Height * bytes),
                         static_cast<int32_t>(desc.Width * bytes), bytes};
  CopyRows(pixels->bytes.data(), size_t(pixels->pitch), static_cast<const uint8_t*>(locked.pBits),
           size_t(locked.Pitch), size_t(pixels->pitch), desc.Height);
  surface->UnlockRect();
  return true;
}

// A plain render target and a lockable multisampled target of the type and
// format `desc` describes, of its size.
HRESULT MakeMultisampledStaging(IDirect3DDevice8* device, const D3DSURFACE_DESC& desc,
                                OwnedSurface* plain, OwnedSurface* lockable) {
  // With a null `lockable` only the plain target is made, which is all that reading back needs. If
  // the second creation fails, the first target stays with the caller's OwnedSurface and is
  // released there.
  HRESULT status = device->CreateRenderTarget(desc.Width, desc.Height, desc.Format,
                                              D3DMULTISAMPLE_NONE, FALSE, &plain->surface);
  if (SUCCEEDED(status) && lockable != nullptr) {
    status = device->CreateRenderTarget(desc.Width, desc.Height, desc.Format, desc.MultiSampleType,
                                        TRUE, &lockable->surface);
  }
  return status;
}

}  // namespace

bool PutPixels(IDirect3DDevice8* device, IDirect3DSurface8* surface, const SurfaceImage& pixels,
               std::string* reason) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  if (desc.MultiSampleType != D3DMULTISAMPLE_NONE) {
    // Writes under a multisampled lock reach only some samples on some
    // runtimes, and a copy from a plain surface reaches only a multisampled
    // target made lockable on all: through a plain render target into such a
    // target, and from it into the surface.
    OwnedSurface plain;
    OwnedSurface lockable;
    HRESULT status = MakeMultisampledStaging(device, desc, &plain, &lockable);
    if (FAILED(status)) {
      *reason =
          "no render targets to upload to a multisampled surface through: " + StatusText(status);
      return false;
    }
    // The plain target is not multisampled, so this call takes the path below and the recursion
    // ends there. If the target does not lock, that path uploads through an image surface.
    if (!PutPixels(device, plain.surface, pixels, reason)) return false;
    // A null rectangle list with a count of 0 copies the whole surface, so both must have the same
    // size and format.
    status = device->CopyRects(plain.surface, nullptr, 0, lockable.surface, nullptr);
    if (SUCCEEDED(status))
      status = device->CopyRects(lockable.surface, nullptr, 0, surface, nullptr);
    if (FAILED(status))
      *reason = "uploading a multisampled surface failed with " + StatusText(status);
    return SUCCEEDED(status);
  }
  // A failed lock is no error here, since default-pool surfaces often do not lock; it only selects
  // the route through an image surface.
  if (LockedWrite(surface, desc, pixels)) return true;
  IDirect3DSurface8* staging = nullptr;
  HRESULT status = device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &staging);
  // LockedWrite says only yes or no, so its failure is given a status of its own, and the branches
  // below treat it like a failed creation.
  if (SUCCEEDED(status) && !LockedWrite(staging, desc, pixels)) status = D3DERR_INVALIDCALL;
  if (SUCCEEDED(status)) {
    const RECT whole{0, 0, LONG(desc.Width), LONG(desc.Height)};
    const POINT origin{0, 0};
    status = device->CopyRects(staging, &whole, 1, surface, &origin);
    if (FAILED(status)) *reason = "uploading with CopyRects failed with " + StatusText(status);
  } else {
    *reason = "no image surface to upload from: " + StatusText(status);
  }
  // This pointer is not held by an OwnedSurface, so the paths above meet here and none of them
  // returns early.
  if (staging != nullptr) staging->Release();
  return SUCCEEDED(status);
}

bool GetPixels(IDirect3DDevice8* device, IDirect3DSurface8* surface, SurfaceImage* pixels,
               std::string* reason) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  if (desc.MultiSampleType != D3DMULTISAMPLE_NONE) {
    // Resolved into a plain render target, which is then read back.
    OwnedSurface plain;
    HRESULT status = MakeMultisampledStaging(device, desc, &plain, nullptr);
    // Copying from a multisampled surface to a plain one combines the samples of a pixel into one
    // value, which can then be read.
    if (SUCCEEDED(status)) status = device->CopyRects(surface, nullptr, 0, plain.surface, nullptr);
    if (FAILED(status)) {
      *reason = "resolving a multisampled surface failed with " + StatusText(status);
      return false;
    }
    // The plain target outlives this call, and as it is not multisampled the recursion goes one
    // level deep.
    return GetPixels(device, plain.surface, pixels, reason);
  }
  if (LockedRead(surface, desc, pixels)) return true;
  IDirect3DSurface8* staging = nullptr;
  HRESULT status = device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &staging);
  if (SUCCEEDED(status)) {
    const RECT whole{0, 0, LONG(desc.Width), LONG(desc.Height)};
    const POINT origin{0, 0};
    // The opposite direction to PutPixels: the surface is the source and the image surface, which
    // can be locked, receives the copy.
    status = device->CopyRects(surface, &whole, 1, staging, &origin);
    if (FAILED(status)) {
      *reason = "reading back with CopyRects failed with " + StatusText(status);
    } else if (!LockedRead(staging, desc, pixels)) {
      // The copy itself succeeded, so the status has to be turned into a failure for the return
      // value to match `reason`.
      status = D3DERR_INVALIDCALL;
      *reason = "the image surface read back into does not lock";
    }
  } else {
    *reason = "no image surface to read back into: " + StatusText(status);
  }
  if (staging != nullptr) staging->Release();
  return SUCCEEDED(status);
}
