// The device state a draw of row runs depends on: read before the draw,
// set for it, and set back after it, each piece only where it differed.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>

// The vertices a draw hands the device: DrawnVertex (platform/row_runs.h).
constexpr DWORD kDrawnFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

constexpr uint32_t kDrawRenderStateCount = 19;
constexpr uint32_t kDrawStageStateCount = 15;

struct DrawStates {
  // As the host left them; the references are dropped by RestoreDrawStates.
  IDirect3DSurface8* target;
  IDirect3DSurface8* depthStencil;  // null when the device has none
  D3DVIEWPORT8 viewport;
  DWORD vertexShader;
  DWORD pixelShader;
  IDirect3DVertexBuffer8* stream;
  UINT stride;
  IDirect3DBaseTexture8* texture;
  DWORD renderStates[kDrawRenderStateCount];
  DWORD stageStates[kDrawStageStateCount];
  bool stageStateKnown[kDrawStageStateCount];  // false where the runtime keeps no such state
  // What the draw changed, and so sets back.
  bool targetChanged;
  bool viewportChanged;
  bool vertexShaderChanged;
  bool pixelShaderChanged;
  bool streamChanged;
  bool textureChanged;
  bool renderStateChanged[kDrawRenderStateCount];
  bool stageStateChanged[kDrawStageStateCount];
};

// Reads everything the draw may change into `saved`, changing nothing.
// On a refusal it holds no reference and answers the status.
HRESULT SaveDrawStates(IDirect3DDevice8* device, DrawStates* saved);

// Makes `target` (described by `targetDesc`) the render target with no
// depth-stencil surface and a viewport over all of it, `vertices` (unless
// null) stream 0, and sets the shaders, render states and texture stage
// states of the draw. Stops at the first refusal; what it changed up to
// there is recorded.
HRESULT SetDrawStates(IDirect3DDevice8* device, IDirect3DSurface8* target,
                      const D3DSURFACE_DESC& targetDesc, IDirect3DVertexBuffer8* vertices,
                      DrawStates* saved);

// Samples `texture` on stage 0.
HRESULT SetDrawTexture(IDirect3DDevice8* device, IDirect3DBaseTexture8* texture, DrawStates* saved);

// Sets back all the draw changed and drops the references SaveDrawStates
// took. Answers the first refusal's status, having tried every piece.
HRESULT RestoreDrawStates(IDirect3DDevice8* device, DrawStates* saved);
