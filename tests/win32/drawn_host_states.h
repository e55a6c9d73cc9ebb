// A device as a game leaves it when the plug-in is called: its own render
// target and depth-stencil surface, a viewport inside the target, a texture
// on stage 0, a stream source, shaders, a texture transform, and render and
// texture stage states other than their defaults and other than what a
// draw wants. A draw must give the same frame under them and leave every
// one of them as it was.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>
#include <string>
#include <vector>

struct HostStates {
  IDirect3DSurface8* target = nullptr;
  IDirect3DSurface8* depthStencil = nullptr;
  IDirect3DTexture8* texture = nullptr;
  IDirect3DVertexBuffer8* stream = nullptr;
  DWORD pixelShader = 0;  // 0 when the runtime made none
  D3DVIEWPORT8 viewport{};
  // The states the runtime kept as set (Wine's d3d8 keeps no EDGEANTIALIAS,
  // for one): only those are checked.
  std::vector<bool> renderStateTaken;
  std::vector<bool> stageStateTaken;
};

// A device of its own on a hidden window, `width` x `height`, made with
// `behavior`; released with the object. `device` is null when Direct3D
// refuses.
struct OwnDevice {
  OwnDevice(UINT width, UINT height, DWORD behavior);
  OwnDevice(const OwnDevice&) = delete;
  OwnDevice& operator=(const OwnDevice&) = delete;
  ~OwnDevice();
  IDirect3DDevice8* device = nullptr;
  D3DPRESENT_PARAMETERS parameters{};
};

// Sets the host's states on `device`, with a render target of `width` x
// `height` in `format`; fails the calling test when the runtime refuses
// what every runtime takes.
void SetHostStates(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format,
                   HostStates* host);

// Expects every state SetHostStates set to read back as it set it.
void ExpectHostStates(IDirect3DDevice8* device, const HostStates& host);

// The reference counts of the device and of the host's objects, in one
// string to compare.
std::string HostReferenceCounts(IDirect3DDevice8* device, const HostStates& host);

// Unbinds and releases the host's objects, the back buffer the render target
// again; the states stay.
void ReleaseHostStates(IDirect3DDevice8* device, HostStates* host);
