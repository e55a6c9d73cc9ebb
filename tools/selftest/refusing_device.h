// A Direct3D 8 device that keeps the reference's rule for CopyRects: source
// and destination must be different surfaces. Some runtimes let a copy
// within one surface through; this wrapper makes any of them refuse it, so
// the plug-in's way of composing on runtimes that keep the rule can be
// checked on this machine's own device and surfaces.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>

// Wraps `device`: every method is forwarded unchanged, except that CopyRects
// with the same surface as source and destination copies nothing and answers
// D3DERR_INVALIDCALL. The wrapper holds a reference to `device` until its
// own last Release. Returns null when `device` is null or memory runs out.
IDirect3DDevice8* CreateSameSurfaceRefusingDevice(IDirect3DDevice8* device);

// CopyRects calls the wrapper refused so far.
uint32_t RefusedSameSurfaceCopies(IDirect3DDevice8* refusingDevice);
