// The Direct3D 8 side of the self-test: one windowed HAL device on the
// default adapter, and how its runtime answers a copy within one surface.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>
#include <string>

#include "tools/selftest/d3d_status.h"
#include "tools/selftest/surface_kinds.h"

struct Device {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  // The same device behind a wrapper that only counts what the plug-in asks
  // of it, to tell which way it composed.
  IDirect3DDevice8* counting = nullptr;
  // The same device behind a wrapper whose CopyRects refuses a copy within
  // one surface, as the Direct3D 8 reference says, and copies only the first
  // rectangle of a call; for composing the other way on this machine.
  IDirect3DDevice8* refusing = nullptr;
  HWND window = nullptr;
  D3DFORMAT desktopFormat = D3DFMT_UNKNOWN;
  UINT desktopWidth = 0;
  UINT desktopHeight = 0;
  std::string adapter;  // description, driver and version, for the report
};

// Creates the device on a hidden window with a lockable back buffer of
// `width` x `height` in the desktop format, and its two wrappers. On
// failure says why.
bool CreateDevice(uint32_t width, uint32_t height, Device* device, std::string* reason);
void ReleaseDevice(Device* device);

// How the runtime answers a CopyRects whose source and destination are the
// same surface (one row moved down by one), on a small surface of `kind`.
struct SameSurfaceCopy {
  bool tried = false;  // false: no such surface could be made, written or read
  HRESULT status = D3D_OK;
  bool moved = false;  // the row arrived where it was sent
};
SameSurfaceCopy ProbeCopyWithinOneSurface(const Device& device, SurfaceKind kind);
