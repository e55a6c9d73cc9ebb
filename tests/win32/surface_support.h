// What the Windows tests add to the self-test's kinds of surface: a device
// whose back buffer locks, patterned pixels, and pixels moved in and out of a
// surface failing the calling test on error (frames are compared with
// FirstDifferentPixelRow, tools/selftest/pixel_rows.h).
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>

#include "tests/support/reference_frame.h"
#include "tools/selftest/pixel_rows.h"
#include "tools/selftest/surface_kinds.h"

// A second device, on its own hidden window, created once per process with
// D3DPRESENTFLAG_LOCKABLE_BACKBUFFER; its back buffer is kFrameWidth x
// kFrameHeight in the screen's format. Null when Direct3D refuses.
constexpr UINT kFrameWidth = 48;
constexpr UINT kFrameHeight = 37;
IDirect3DDevice8* LockableBackBufferDevice();

// The parameters LockableBackBufferDevice was created with, for Reset.
D3DPRESENT_PARAMETERS LockableBackBufferParameters();

// Tightly packed rows of hashed bytes for a `width` x `height` surface.
SurfaceImage PatternPixels(D3DFORMAT format, UINT width, UINT height, uint32_t seed);

// PutPixels and GetPixels, failing the calling test on error.
void WritePixels(IDirect3DDevice8* device, IDirect3DSurface8* surface, const SurfaceImage& pixels);
SurfaceImage ReadPixels(IDirect3DDevice8* device, IDirect3DSurface8* surface);

// The object's reference count, left as it was.
ULONG ReferenceCount(IUnknown* object);
