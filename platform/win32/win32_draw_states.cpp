/*
 * Brackets a draw with the device state it needs, working through IDirect3DDevice8 calls.
 * SaveDrawStates reads the host's values into a DrawStates, SetDrawStates writes the draw's values
 * where they differ and flags each one, SetDrawTexture binds a texture for each image, and
 * RestoreDrawStates writes the flagged pieces back. The two tables below drive all the state
 * loops: index i means the same row in a table, in the saved values and in the changed flags. A
 * successful save holds references until the restore, so the restore has to follow even when
 * setting or drawing was refused.
 */
#include "platform/win32/win32_draw_states.h"

#include "platform/row_runs.h"

namespace {

struct RenderStateSetting {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

// Nothing between the texel and the target's pixel: no depth, stencil,
// blending, alpha test, fog, dithering, clipping or culling, every channel
// and every sample written, coordinates not wrapped.
constexpr RenderStateSetting kRenderStates[] = {
    {D3DRS_ZENABLE, D3DZB_FALSE},
    {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_DITHERENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_CLIPPING, FALSE},
    {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_COLORWRITEENABLE, 0xF},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
    {D3DRS_MULTISAMPLEANTIALIAS, FALSE},
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_WRAP0, 0},
    {D3DRS_EDGEANTIALIAS, FALSE},
    {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
};
// DrawStates sizes its arrays by this constant, so a row added to the table without raising the
// count stops the build here instead of leaving the loops out of step with it.
static_assert(sizeof kRenderStates / sizeof kRenderStates[0] == kDrawRenderStateCount);

// Stage states are addressed by stage and state together, so the same state may have a row for
// each stage, as D3DTSS_COLOROP has for 0 and 1.
struct StageStateSetting {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE state;
  DWORD value;
  bool optional;  // a runtime that keeps no such state skips it
};

// Stage 0 hands on the texel of the pixel centre as it is, from the first
// coordinates untransformed; every later stage is off.
constexpr StageStateSetting kStageStates[] = {
    {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1, false},
    {0, D3DTSS_COLORARG1, D3DTA_TEXTURE, false},
    {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1, false},
    {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, false},
    {0, D3DTSS_TEXCOORDINDEX, 0, false},
    {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE, false},
    {0, D3DTSS_MAGFILTER, D3DTEXF_POINT, false},
    {0, D3DTSS_MINFILTER, D3DTEXF_POINT, false},
    {0, D3DTSS_MIPFILTER, D3DTEXF_NONE, false},
    {0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP, false},
    {0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP, false},
    {0, D3DTSS_MAXMIPLEVEL, 0, false},
    {0, D3DTSS_RESULTARG, D3DTA_CURRENT, true},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE, false},
    {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE, false},
};
static_assert(sizeof kStageStates / sizeof kStageStates[0] == kDrawStageStateCount);

// The value the draw wants for stage state `i` on a target of `format`. An
// A8 target keeps one channel, and the runtimes on Wine's OpenGL layer write it
// from the colour's red rather than from alpha: the texel's alpha goes into
// both.
DWORD WantedStageState(uint32_t i, D3DFORMAT format) {
  // For an A8 target the stage 0 D3DTSS_COLORARG1 row gives D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE,
  // 0x2 | 0x20 = 0x22; the other rows, and every row for other formats, keep the table's value.
  const StageStateSetting& setting = kStageStates[i];
  if (format == D3DFMT_A8 && setting.stage == 0 && setting.state == D3DTSS_COLORARG1) {
    return setting.value | D3DTA_ALPHAREPLICATE;
  }
  return setting.value;
}

// The Get calls add a reference to each interface they hand out. Nulling the pointers afterwards
// keeps a second call from releasing them twice.
void ReleaseSaved(DrawStates* saved) {
  if (saved->target != nullptr) saved->target->Release();
  if (saved->depthStencil != nullptr) saved->depthStencil->Release();
  if (saved->stream != nullptr) saved->stream->Release();
  if (saved->texture != nullptr) saved->texture->Release();
  saved->target = nullptr;
  saved->depthStencil = nullptr;
  saved->stream = nullptr;
  saved->texture = nullptr;
}

bool SameViewport(const D3DVIEWPORT8& a, const D3DVIEWPORT8& b) {
  return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height &&
         a.MinZ == b.MinZ && a.MaxZ == b.MaxZ;
}

// Keeps the first refusal.
void Keep(HRESULT* first, HRESULT status) {
  if (SUCCEEDED(*first) && FAILED(status)) *first = status;
}

}  // namespace

HRESULT SaveDrawStates(IDirect3DDevice8* device, DrawStates* saved) {
  *saved = DrawStates{};
  HRESULT status = device->GetRenderTarget(&saved->target);
  // Success without a surface counts as a refusal, since the restore would have no target to set
  // back.
  if (SUCCEEDED(status) && saved->target == nullptr) status = D3DERR_INVALIDCALL;
  // A device without a depth-stencil surface answers D3DERR_NOTFOUND.
  if (SUCCEEDED(status) && FAILED(device->GetDepthStencilSurface(&saved->depthStencil))) {
    saved->depthStencil = nullptr;
  }
  if (SUCCEEDED(status)) status = device->GetViewport(&saved->viewport);
  if (SUCCEEDED(status)) status = device->GetVertexShader(&saved->vertexShader);
  if (SUCCEEDED(status)) status = device->GetPixelShader(&saved->pixelShader);
  if (SUCCEEDED(status)) status = device->GetStreamSource(0, &saved->stream, &saved->stride);
  if (SUCCEEDED(status)) status = device->GetTexture(0, &saved->texture);
  for (uint32_t i = 0; SUCCEEDED(status) && i < kDrawRenderStateCount; ++i) {
    status = device->GetRenderState(kRenderStates[i].state, &saved->renderStates[i]);
  }
  for (uint32_t i = 0; SUCCEEDED(status) && i < kDrawStageStateCount; ++i) {
    const StageStateSetting& setting = kStageStates[i];
    const HRESULT read =
        device->GetTextureStageState(setting.stage, setting.state, &saved->stageStates[i]);
    // A refused optional state is only marked unknown and the loop goes on; a refused required one
    // ends the save.
    saved->stageStateKnown[i] = SUCCEEDED(read);
    if (FAILED(read) && !setting.optional) status = read;
  }
  // The caller does not restore after a failed save, so whatever references were taken before the
  // refusal are dropped here.
  if (FAILED(status)) ReleaseSaved(saved);
  return status;
}

// Each changed flag is raised before its device call, so a piece whose call is refused is still
// set back. Pieces after the refusal keep their flags false and the restore leaves them alone.
HRESULT SetDrawStates(IDirect3DDevice8* device, IDirect3DSurface8* target,
                      const D3DSURFACE_DESC& targetDesc, IDirect3DVertexBuffer8* vertices,
                      DrawStates* saved) {
  const UINT width = targetDesc.Width;
  const UINT height = targetDesc.Height;
  const D3DFORMAT format = targetDesc.Format;
  HRESULT status = D3D_OK;
  // A bound depth-stencil surface forces the call even when the target is already right, because
  // SetRenderTarget is also what detaches it.
  if (saved->target != target || saved->depthStencil != nullptr) {
    // Setting a render target also resets the viewport to the whole of it.
    saved->targetChanged = true;
    saved->viewportChanged = true;
    status = device->SetRenderTarget(target, nullptr);
  }
  const D3DVIEWPORT8 whole{0, 0, width, height, 0.0f, 1.0f};
  // After a target change the saved viewport no longer describes the device, so comparing with it
  // would prove nothing and the viewport is set regardless.
  if (SUCCEEDED(status) && (saved->targetChanged || !SameViewport(saved->viewport, whole))) {
    saved->viewportChanged = true;
    status = device->SetViewport(&whole);
  }
  // In Direct3D 8 this one value is either an FVF code or a shader handle, so the host's setting
  // is compared and restored the same way in both cases.
  if (SUCCEEDED(status) && saved->vertexShader != kDrawnFvf) {
    saved->vertexShaderChanged = true;
    status = device->SetVertexShader(kDrawnFvf);
  }
  // Pixel shader 0 selects the fixed-function stages, without which the stage state table would
  // have no effect.
  if (SUCCEEDED(status) && saved->pixelShader != 0) {
    saved->pixelShaderChanged = true;
    status = device->SetPixelShader(0);
  }
  if (SUCCEEDED(status) && vertices != nullptr) {
    saved->streamChanged = true;
    status = device->SetStreamSource(0, vertices, sizeof(DrawnVertex));
  }
  for (uint32_t i = 0; SUCCEEDED(status) && i < kDrawRenderStateCount; ++i) {
    if (saved->renderStates[i] == kRenderStates[i].value) continue;
    saved->renderStateChanged[i] = true;
    status = device->SetRenderState(kRenderStates[i].state, kRenderStates[i].value);
  }
  for (uint32_t i = 0; SUCCEEDED(status) && i < kDrawStageStateCount; ++i) {
    const StageStateSetting& setting = kStageStates[i];
    const DWORD value = WantedStageState(i, format);
    // An unknown state is left alone: there is no saved value to set back.
    if (!saved->stageStateKnown[i] || saved->stageStates[i] == value) continue;
    saved->stageStateChanged[i] = true;
    status = device->SetTextureStageState(setting.stage, setting.state, value);
  }
  return status;
}

HRESULT SetDrawTexture(IDirect3DDevice8* device, IDirect3DBaseTexture8* texture,
                       DrawStates* saved) {
  // Called once for each image drawn; the saved texture stays the host's, so one restore undoes
  // any number of these.
  saved->textureChanged = true;
  return device->SetTexture(0, texture);
}

// Call once after a successful save, since the saved references are gone when it returns.
HRESULT RestoreDrawStates(IDirect3DDevice8* device, DrawStates* saved) {
  HRESULT first = D3D_OK;
  for (uint32_t i = 0; i < kDrawStageStateCount; ++i) {
    if (!saved->stageStateChanged[i]) continue;
    Keep(&first, device->SetTextureStageState(kStageStates[i].stage, kStageStates[i].state,
                                              saved->stageStates[i]));
  }
  for (uint32_t i = 0; i < kDrawRenderStateCount; ++i) {
    if (saved->renderStateChanged[i]) {
      Keep(&first, device->SetRenderState(kRenderStates[i].state, saved->renderStates[i]));
    }
  }
  // A null saved texture is passed on as it is and leaves stage 0 empty, as the host had it.
  if (saved->textureChanged) Keep(&first, device->SetTexture(0, saved->texture));
  if (saved->streamChanged) {
    Keep(&first, device->SetStreamSource(0, saved->stream, saved->stride));
  }
  if (saved->pixelShaderChanged) Keep(&first, device->SetPixelShader(saved->pixelShader));
  if (saved->vertexShaderChanged) Keep(&first, device->SetVertexShader(saved->vertexShader));
  if (saved->targetChanged) {
    Keep(&first, device->SetRenderTarget(saved->target, saved->depthStencil));
  }
  // Has to come after the render target, whose setting resets the viewport and would overwrite the
  // host's.
  if (saved->viewportChanged) Keep(&first, device->SetViewport(&saved->viewport));
  ReleaseSaved(saved);
  return first;
}
