// The Windows backend's draws: render-target textures made for one call,
// which surfaces a draw can sample, and a frame's row runs drawn as
// point-sampled quads, with every state the draw touches set back.
#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types. The DLL links
// no d3d8 library, so the texture's interface id is defined here.
#include <initguid.h>
// initguid.h before d3d8.h: that makes its DEFINE_GUIDs definitions.
#include <d3d8.h>

#include "platform/platform.h"
#include "platform/row_runs.h"
#include "platform/win32/win32_draw_states.h"

static_assert(sizeof(DrawnVertex) == 24, "DrawnVertex is laid out as XYZRHW | TEX1");

namespace {

IDirect3DSurface8* AsD3DSurface(PlatformSurface* surface) {
  return reinterpret_cast<IDirect3DSurface8*>(surface);
}

IDirect3DDevice8* AsD3DDevice(PlatformDevice* device) {
  return reinterpret_cast<IDirect3DDevice8*>(device);
}

int32_t Status(HRESULT status) { return static_cast<int32_t>(status); }

// The texture whose level 0 `surface` is, with a reference the caller
// drops; null when it is none's.
IDirect3DTexture8* TextureOfLevel(IDirect3DSurface8* surface) {
  void* container = nullptr;
  if (FAILED(surface->GetContainer(IID_IDirect3DTexture8, &container)) || container == nullptr) {
    return nullptr;
  }
  IDirect3DTexture8* texture = static_cast<IDirect3DTexture8*>(container);
  IDirect3DSurface8* level = nullptr;
  const bool isLevel = SUCCEEDED(texture->GetSurfaceLevel(0, &level)) && level == surface;
  if (level != nullptr) level->Release();
  if (!isLevel) {
    texture->Release();
    return nullptr;
  }
  return texture;
}

D3DDEVICE_CREATION_PARAMETERS CreationParameters(IDirect3DDevice8* device, bool* known) {
  D3DDEVICE_CREATION_PARAMETERS parameters{};
  *known = SUCCEEDED(device->GetCreationParameters(&parameters));
  return parameters;
}

bool RectWithin(const Rect& r, const D3DSURFACE_DESC& desc) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
         int64_t{r.right} <= int64_t{desc.Width} && int64_t{r.bottom} <= int64_t{desc.Height};
}

// An image the draw can take: a sampled texture level of the target's
// format and of the size given, its rectangles inside the surfaces, its
// rows inside its frame.
bool Drawable(const DrawnImage& image, IDirect3DSurface8* target,
              const D3DSURFACE_DESC& targetDesc) {
  IDirect3DSurface8* source = AsD3DSurface(image.source);
  if (source == nullptr || source == target || image.map == nullptr ||
      image.firstRow > image.endRow ||
      int64_t{image.frame.top} + image.endRow > int64_t{image.frame.bottom} ||
      !RectWithin(image.frame, targetDesc) || !SurfaceIsSampledTextureLevel(image.source)) {
    return false;
  }
  D3DSURFACE_DESC desc{};
  return SUCCEEDED(source->GetDesc(&desc)) && desc.Format == targetDesc.Format &&
         desc.Width == image.sourceWidth && desc.Height == image.sourceHeight &&
         RectWithin(image.sourceRect, desc);
}

// Two triangles a run, every image's runs one after another, written once
// into a vertex buffer made for the call. Vertices passed by pointer
// (DrawPrimitiveUP) held the processor ~10 ms a frame on Wine's d3d8.
HRESULT MakeVertices(IDirect3DDevice8* device, DWORD behavior, const DrawnImage* images,
                     uint32_t imageCount, UINT vertexCount, IDirect3DVertexBuffer8** made) {
  *made = nullptr;
  DWORD usage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
  // Software vertex processing reads only buffers made for it.
  if ((behavior & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) != 0) {
    usage |= D3DUSAGE_SOFTWAREPROCESSING;
  }
  IDirect3DVertexBuffer8* vertices = nullptr;
  HRESULT status = device->CreateVertexBuffer(vertexCount * sizeof(DrawnVertex), usage, kDrawnFvf,
                                              D3DPOOL_DEFAULT, &vertices);
  if (FAILED(status) || vertices == nullptr) {
    if (vertices != nullptr) vertices->Release();
    return FAILED(status) ? status : D3DERR_INVALIDCALL;
  }
  BYTE* bytes = nullptr;
  status = vertices->Lock(0, 0, &bytes, D3DLOCK_DISCARD);
  if (FAILED(status) || bytes == nullptr) {
    vertices->Release();
    return FAILED(status) ? status : D3DERR_INVALIDCALL;
  }
  DrawnVertex* out = reinterpret_cast<DrawnVertex*>(bytes);
  for (uint32_t i = 0; i < imageCount; ++i) {
    const DrawnImage& image = images[i];
    for (uint32_t row = image.firstRow; row < image.endRow;) {
      const RowRun run = RowRunAt(image, row);
      DrawnVertex corners[4];
      RowRunQuad(image, run, corners);
      // Top-left, top-right, bottom-left; top-right, bottom-right, bottom-left.
      *out++ = corners[0];
      *out++ = corners[1];
      *out++ = corners[2];
      *out++ = corners[1];
      *out++ = corners[3];
      *out++ = corners[2];
      row += run.rows;
    }
  }
  status = vertices->Unlock();
  if (FAILED(status)) {
    vertices->Release();
    return status;
  }
  *made = vertices;
  return D3D_OK;
}

// Keeps the first refusal.
void Keep(HRESULT* first, HRESULT status) {
  if (SUCCEEDED(*first) && FAILED(status)) *first = status;
}

}  // namespace

int32_t DeviceCreateTemporaryRenderTargetTexture(PlatformDevice* device, uint32_t format,
                                                 uint32_t width, uint32_t height,
                                                 PlatformSurface** level) {
  if (level == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  *level = nullptr;
  if (device == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  IDirect3DTexture8* texture = nullptr;
  HRESULT status =
      AsD3DDevice(device)->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET,
                                         static_cast<D3DFORMAT>(format), D3DPOOL_DEFAULT, &texture);
  if (FAILED(status) || texture == nullptr) {
    if (texture != nullptr) texture->Release();
    return FAILED(status) ? Status(status) : PLATFORM_D3DERR_INVALIDCALL;
  }
  IDirect3DSurface8* surface = nullptr;
  status = texture->GetSurfaceLevel(0, &surface);
  // The level's reference holds its texture: releasing the level ends both.
  texture->Release();
  if (FAILED(status) || surface == nullptr) {
    if (surface != nullptr) surface->Release();
    return FAILED(status) ? Status(status) : PLATFORM_D3DERR_INVALIDCALL;
  }
  *level = reinterpret_cast<PlatformSurface*>(surface);
  return PLATFORM_D3D_OK;
}

bool SurfaceIsSampledTextureLevel(PlatformSurface* surface) {
  if (surface == nullptr) return false;
  IDirect3DTexture8* texture = TextureOfLevel(AsD3DSurface(surface));
  if (texture == nullptr) return false;
  D3DSURFACE_DESC desc{};
  const bool sampled = SUCCEEDED(texture->GetLevelDesc(0, &desc)) &&
                       (desc.Pool == D3DPOOL_DEFAULT || desc.Pool == D3DPOOL_MANAGED);
  texture->Release();
  return sampled;
}

bool DeviceReportsStates(PlatformDevice* device) {
  if (device == nullptr) return false;
  bool known = false;
  const D3DDEVICE_CREATION_PARAMETERS parameters = CreationParameters(AsD3DDevice(device), &known);
  return known && (parameters.BehaviorFlags & D3DCREATE_PUREDEVICE) == 0;
}

int32_t DeviceDrawRowRuns(PlatformDevice* device, PlatformSurface* target, const DrawnImage* images,
                          uint32_t imageCount, const Rect* blackRects, uint32_t blackRectCount,
                          bool* targetWritten) {
  if (targetWritten != nullptr) *targetWritten = false;
  if (device == nullptr || target == nullptr || targetWritten == nullptr ||
      (images == nullptr && imageCount != 0) || (blackRects == nullptr && blackRectCount != 0)) {
    return PLATFORM_D3DERR_INVALIDCALL;
  }
  IDirect3DDevice8* d3dDevice = AsD3DDevice(device);
  IDirect3DSurface8* d3dTarget = AsD3DSurface(target);
  // A pure device reports no states to set back: refused before anything.
  bool known = false;
  const D3DDEVICE_CREATION_PARAMETERS parameters = CreationParameters(d3dDevice, &known);
  if (!known || (parameters.BehaviorFlags & D3DCREATE_PUREDEVICE) != 0) {
    return PLATFORM_D3DERR_INVALIDCALL;
  }
  D3DSURFACE_DESC targetDesc{};
  HRESULT status = d3dTarget->GetDesc(&targetDesc);
  if (FAILED(status)) return Status(status);
  if ((targetDesc.Usage & D3DUSAGE_RENDERTARGET) == 0 || targetDesc.Pool != D3DPOOL_DEFAULT) {
    return PLATFORM_D3DERR_INVALIDCALL;
  }
  UINT vertexCount = 0;
  for (uint32_t i = 0; i < imageCount; ++i) {
    if (!Drawable(images[i], d3dTarget, targetDesc)) return PLATFORM_D3DERR_INVALIDCALL;
    vertexCount += 6 * CountRowRuns(images[i]);
  }
  for (uint32_t i = 0; i < blackRectCount; ++i) {
    if (!RectWithin(blackRects[i], targetDesc)) return PLATFORM_D3DERR_INVALIDCALL;
  }
  if (vertexCount == 0 && blackRectCount == 0) {
    // Nothing to draw: done, as the software host answers.
    *targetWritten = true;
    return PLATFORM_D3D_OK;
  }

  IDirect3DVertexBuffer8* vertices = nullptr;
  if (vertexCount != 0) {
    status = MakeVertices(d3dDevice, parameters.BehaviorFlags, images, imageCount, vertexCount,
                          &vertices);
    if (FAILED(status)) return Status(status);
  }
  DrawStates saved;
  status = SaveDrawStates(d3dDevice, &saved);
  if (FAILED(status)) {
    if (vertices != nullptr) vertices->Release();
    return Status(status);
  }
  status = SetDrawStates(d3dDevice, d3dTarget, targetDesc, vertices, &saved);
  // Refused while the host has a scene open: drawn into that one, left open.
  const bool sceneBegun = SUCCEEDED(status) && SUCCEEDED(d3dDevice->BeginScene());
  // The bands first: a refused clear leaves nothing written.
  if (SUCCEEDED(status) && blackRectCount != 0) {
    status = d3dDevice->Clear(blackRectCount, reinterpret_cast<const D3DRECT*>(blackRects),
                              D3DCLEAR_TARGET, 0, 1.0f, 0);
    if (SUCCEEDED(status)) *targetWritten = true;
  }
  UINT firstVertex = 0;
  for (uint32_t i = 0; SUCCEEDED(status) && i < imageCount; ++i) {
    const UINT runs = CountRowRuns(images[i]);
    if (runs == 0) continue;
    // The caller's reference on the level keeps its texture alive.
    IDirect3DTexture8* texture = TextureOfLevel(AsD3DSurface(images[i].source));
    status = texture != nullptr ? SetDrawTexture(d3dDevice, texture, &saved) : D3DERR_INVALIDCALL;
    if (texture != nullptr) texture->Release();
    if (SUCCEEDED(status)) {
      status = d3dDevice->DrawPrimitive(D3DPT_TRIANGLELIST, firstVertex, 2 * runs);
    }
    if (SUCCEEDED(status)) *targetWritten = true;
    firstVertex += 6 * runs;
  }
  if (sceneBegun) Keep(&status, d3dDevice->EndScene());
  Keep(&status, RestoreDrawStates(d3dDevice, &saved));
  if (vertices != nullptr) vertices->Release();
  return Status(status);
}
