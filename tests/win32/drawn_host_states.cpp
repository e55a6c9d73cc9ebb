/*
 * Puts a device into a state that would spoil a careless draw, checks later that it is still
 * there, and takes it down again. SetHostStates creates the objects, binds them and writes two
 * tables of states, noting for each row whether the runtime kept it; ExpectHostStates reads the
 * bindings and the kept rows back against the same tables. HostReferenceCounts gives a string to
 * compare before and after a draw, and ReleaseHostStates unbinds before it releases. The
 * HostStates object carries the pointers and flags between them.
 */
#include "tests/win32/drawn_host_states.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "tests/win32/surface_support.h"
#include "tests/win32/win32_support.h"

namespace {

constexpr DWORD kHostFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
// Three floats of position and a 4-byte diffuse colour: 12 + 4 = 16 bytes, which must follow
// kHostFvf if that changes.
constexpr UINT kHostStride = 16;

struct RenderState {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

// Each differs from its default where it can and from what a draw sets;
// with them ignored, a draw would be depth- or stencil-tested, blended,
// fogged, culled, clipped, wire-framed or masked.
const RenderState kHostRenderStates[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_ZFUNC, D3DCMP_NEVER},
    {D3DRS_ALPHATESTENABLE, TRUE},
    {D3DRS_ALPHAREF, 0xFF},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ZERO},
    {D3DRS_DESTBLEND, D3DBLEND_ONE},
    {D3DRS_FOGENABLE, TRUE},
    {D3DRS_FOGCOLOR, 0xFF00FF00},
    {D3DRS_FOGTABLEMODE, D3DFOG_LINEAR},
    {D3DRS_DITHERENABLE, TRUE},
    {D3DRS_STENCILENABLE, TRUE},
    {D3DRS_STENCILFUNC, D3DCMP_NEVER},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_CLIPPLANEENABLE, 3},
    {D3DRS_CULLMODE, D3DCULL_CW},
    {D3DRS_FILLMODE, D3DFILL_WIREFRAME},
    {D3DRS_SHADEMODE, D3DSHADE_FLAT},
    {D3DRS_COLORWRITEENABLE, 0x5},
    {D3DRS_MULTISAMPLEMASK, 0x1234},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_SPECULARENABLE, TRUE},
    {D3DRS_WRAP0, D3DWRAP_U | D3DWRAP_V},
    {D3DRS_EDGEANTIALIAS, TRUE},
    {D3DRS_VERTEXBLEND, D3DVBF_2WEIGHTS},
    {D3DRS_TEXTUREFACTOR, 0x12345678},
};

struct StageState {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE state;
  DWORD value;
};

// Rows are matched by index with stageStateTaken, so ExpectHostStates must walk them in the same
// order. A row the runtime refuses or alters is left out of the later check rather than failing
// the test.
const StageState kHostStageStates[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE2X},
    {0, D3DTSS_COLORARG1, D3DTA_DIFFUSE},
    {0, D3DTSS_COLORARG2, D3DTA_TFACTOR},
    {0, D3DTSS_ALPHAOP, D3DTOP_ADD},
    {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
    {0, D3DTSS_TEXCOORDINDEX, 1},
    {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2},
    {0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
    {0, D3DTSS_MINFILTER, D3DTEXF_LINEAR},
    {0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR},
    {0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR},
    {0, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER},
    {0, D3DTSS_BORDERCOLOR, 0xFFFF0000},
    {0, D3DTSS_MAXMIPLEVEL, 2},
    {0, D3DTSS_MIPMAPLODBIAS, 0x3FC00000},  // 1.5f
    {0, D3DTSS_RESULTARG, D3DTA_TEMP},
    {1, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
    {1, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {1, D3DTSS_TEXCOORDINDEX, 0},
};

// ps.1.1: mov r0, v0 (the diffuse colour, not the texture).
const DWORD kHostPixelShader[] = {0xFFFF0101, 0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF};

}  // namespace

// `parameters` comes back filled in, and callers read the back buffer's format from it.
OwnDevice::OwnDevice(UINT width, UINT height, DWORD behavior) {
  device = CreateHiddenWindowDevice(width, height, 0, &parameters, D3DMULTISAMPLE_NONE, behavior);
}

OwnDevice::~OwnDevice() {
  if (device != nullptr) device->Release();
}

// Each ASSERT returns from here alone, so callers wrap the call in ASSERT_NO_FATAL_FAILURE. What
// was created by then is already in `host`, and ReleaseHostStates skips what is still null.
void SetHostStates(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format,
                   HostStates* host) {
  ASSERT_EQ(
      device->CreateRenderTarget(width, height, format, D3DMULTISAMPLE_NONE, FALSE, &host->target),
      D3D_OK);
  ASSERT_EQ(device->CreateDepthStencilSurface(width, height, D3DFMT_D16, D3DMULTISAMPLE_NONE,
                                              &host->depthStencil),
            D3D_OK);
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, format, D3DPOOL_MANAGED, &host->texture), D3D_OK);
  ASSERT_EQ(device->CreateVertexBuffer(4 * kHostStride, D3DUSAGE_WRITEONLY, kHostFvf,
                                       D3DPOOL_MANAGED, &host->stream),
            D3D_OK);
  // A refused shader is not a failure: handle 0 selects the fixed texture stages and is what
  // ExpectHostStates then expects back.
  if (FAILED(device->CreatePixelShader(kHostPixelShader, &host->pixelShader))) {
    host->pixelShader = 0;
  }
  // For a 64 x 48 target this is 57 x 43 at (3, 2), ending at (60, 45), inside on every side. The
  // subtraction is unsigned, so the target must be more than 7 wide and 5 high.
  host->viewport = D3DVIEWPORT8{3, 2, width - 7, height - 5, 0.25f, 0.75f};
  ASSERT_EQ(device->SetRenderTarget(host->target, host->depthStencil), D3D_OK);
  ASSERT_EQ(device->SetViewport(&host->viewport), D3D_OK);
  ASSERT_EQ(device->SetTexture(0, host->texture), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(0, host->stream, kHostStride), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(kHostFvf), D3D_OK);
  ASSERT_EQ(device->SetPixelShader(host->pixelShader), D3D_OK);
  // A texture transform that would halve the coordinates if it applied.
  D3DMATRIX halve{};
  halve._11 = halve._22 = 0.5f;
  halve._33 = halve._44 = 1.0f;
  ASSERT_EQ(device->SetTransform(D3DTS_TEXTURE0, &halve), D3D_OK);
  host->renderStateTaken.clear();
  for (const RenderState& state : kHostRenderStates) {
    // A refusal fails the test here, while a value accepted but read back differently only clears
    // the row's flag.
    EXPECT_EQ(device->SetRenderState(state.state, state.value), D3D_OK) << "state " << state.state;
    DWORD value = 0;
    host->renderStateTaken.push_back(SUCCEEDED(device->GetRenderState(state.state, &value)) &&
                                     value == state.value);
  }
  host->stageStateTaken.clear();
  for (const StageState& state : kHostStageStates) {
    DWORD value = 0;
    host->stageStateTaken.push_back(
        SUCCEEDED(device->SetTextureStageState(state.stage, state.state, state.value)) &&
        SUCCEEDED(device->GetTextureStageState(state.stage, state.state, &value)) &&
        value == state.value);
  }
}

void ExpectHostStates(IDirect3DDevice8* device, const HostStates& host) {
  IDirect3DSurface8* target = nullptr;
  EXPECT_EQ(device->GetRenderTarget(&target), D3D_OK);
  EXPECT_EQ(target, host.target) << "render target";
  // The getters add a reference; giving it back keeps this check from changing the counts that
  // HostReferenceCounts compares.
  if (target != nullptr) target->Release();
  IDirect3DSurface8* depthStencil = nullptr;
  EXPECT_EQ(device->GetDepthStencilSurface(&depthStencil), D3D_OK);
  EXPECT_EQ(depthStencil, host.depthStencil) << "depth-stencil surface";
  if (depthStencil != nullptr) depthStencil->Release();
  D3DVIEWPORT8 viewport{};
  EXPECT_EQ(device->GetViewport(&viewport), D3D_OK);
  // Four DWORDs and two floats leave no padding, so the bytes can be compared whole.
  EXPECT_EQ(std::memcmp(&viewport, &host.viewport, sizeof viewport), 0) << "viewport";
  IDirect3DBaseTexture8* texture = nullptr;
  EXPECT_EQ(device->GetTexture(0, &texture), D3D_OK);
  EXPECT_EQ(texture, static_cast<IDirect3DBaseTexture8*>(host.texture)) << "texture of stage 0";
  if (texture != nullptr) texture->Release();
  IDirect3DVertexBuffer8* stream = nullptr;
  UINT stride = 0;
  EXPECT_EQ(device->GetStreamSource(0, &stream, &stride), D3D_OK);
  EXPECT_EQ(stream, host.stream) << "stream source 0";
  EXPECT_EQ(stride, kHostStride) << "stride of stream 0";
  if (stream != nullptr) stream->Release();
  DWORD shader = 0;
  EXPECT_EQ(device->GetVertexShader(&shader), D3D_OK);
  // A fixed-function vertex format takes the place of a shader handle in Direct3D 8, so the FVF
  // code itself is read back.
  EXPECT_EQ(shader, kHostFvf) << "vertex shader";
  EXPECT_EQ(device->GetPixelShader(&shader), D3D_OK);
  EXPECT_EQ(shader, host.pixelShader) << "pixel shader";
  for (size_t i = 0; i < std::size(kHostRenderStates); ++i) {
    if (!host.renderStateTaken[i]) continue;
    const RenderState& state = kHostRenderStates[i];
    DWORD value = 0;
    EXPECT_EQ(device->GetRenderState(state.state, &value), D3D_OK);
    EXPECT_EQ(value, state.value) << "render state " << state.state;
  }
  for (size_t i = 0; i < std::size(kHostStageStates); ++i) {
    if (!host.stageStateTaken[i]) continue;
    const StageState& state = kHostStageStates[i];
    DWORD value = 0;
    EXPECT_EQ(device->GetTextureStageState(state.stage, state.state, &value), D3D_OK);
    EXPECT_EQ(value, state.value) << "stage " << state.stage << " state " << state.state;
  }
}

std::string HostReferenceCounts(IDirect3DDevice8* device, const HostStates& host) {
  std::ostringstream counts;
  counts << ReferenceCount(device);
  for (IUnknown* object : std::initializer_list<IUnknown*>{host.target, host.depthStencil,
                                                           host.texture, host.stream}) {
    // A null object gives 0, so the places in the string keep their meaning.
    counts << ' ' << (object != nullptr ? ReferenceCount(object) : 0);
  }
  return counts.str();
}

// Can run twice on one `host`: the first run empties it, so the second finds no shader to delete
// and no object to release.
void ReleaseHostStates(IDirect3DDevice8* device, HostStates* host) {
  IDirect3DSurface8* backBuffer = nullptr;
  if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
    // The device holds references to what is bound; binding the back buffer with no depth-stencil
    // surface drops those on the host's two surfaces.
    device->SetRenderTarget(backBuffer, nullptr);
    backBuffer->Release();
  }
  device->SetTexture(0, nullptr);
  device->SetStreamSource(0, nullptr, 0);
  device->SetPixelShader(0);
  // Deleted only after SetPixelShader(0), so that the shader is not the current one.
  if (host->pixelShader != 0) device->DeletePixelShader(host->pixelShader);
  for (IUnknown* object : std::initializer_list<IUnknown*>{host->target, host->depthStencil,
                                                           host->texture, host->stream}) {
    if (object != nullptr) object->Release();
  }
  *host = HostStates{};
}
