/*
 * Makes test surfaces of several kinds on one shared device and moves pixels in and out of them as
 * tightly packed images. The device is created on first request and kept for the process, along
 * with the parameters it was asked for. A surface that locks is accessed directly; one that does
 * not goes through a temporary image surface and CopyRects, so tests can treat both alike. Hashed
 * patterns supply the content, and a masked comparison finds the first row that differs.
 */
#include "tests/win32/surface_kinds.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/win32/win32_support.h"

namespace {

// All zero until LockableBackBufferDevice has been called once, so ask for the device before the
// parameters.
D3DPRESENT_PARAMETERS g_parameters{};

bool CreateLockableBackBufferDevice(IDirect3DDevice8** device) {
  HWND window = CreateWindowA("STATIC", "zqk lockable", WS_OVERLAPPEDWINDOW, 0, 0, kFrameWidth,
                              kFrameHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (window == nullptr || d3d == nullptr) return false;
  D3DDISPLAYMODE mode{};
  d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  g_parameters.BackBufferWidth = kFrameWidth;
  g_parameters.BackBufferHeight = kFrameHeight;
  // A windowed Direct3D 8 device needs a back buffer in the current display format, so it is taken
  // from the adapter and can differ between machines.
  g_parameters.BackBufferFormat = mode.Format;
  g_parameters.BackBufferCount = 1;
  g_parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  g_parameters.hDeviceWindow = window;
  g_parameters.Windowed = TRUE;
  g_parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  // CreateDevice may write to the structure it is given. Passing a copy keeps the requested values
  // for a later Reset.
  D3DPRESENT_PARAMETERS parameters = g_parameters;
  return SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, device));
}

// Copies `rows` rows of `rowBytes` between memory of two pitches.
void CopyRows(uint8_t* to, size_t toPitch, const uint8_t* from, size_t fromPitch, size_t rowBytes,
              UINT rows) {
  // Each side advances by its own pitch, since a locked surface may pad its rows. Only rowBytes
  // are copied, so the padding is neither read nor overwritten.
  for (UINT y = 0; y < rows; ++y) std::memcpy(to + toPitch * y, from + fromPitch * y, rowBytes);
}

uint32_t PixelAt(const SurfaceImage& image, UINT x, UINT y) {
  // Starting from zero leaves the upper bytes clear for pixels narrower than four bytes. The
  // coordinates are not checked against the image.
  uint32_t pixel = 0;
  std::memcpy(&pixel,
              image.bytes.data() + size_t(image.pitch) * y + size_t(x) * image.bytesPerPixel,
              image.bytesPerPixel);
  return pixel;
}

}  // namespace

// The caller borrows the pointer: no reference is added for it. A failed attempt is remembered
// too, so later calls return null without trying again.
IDirect3DDevice8* LockableBackBufferDevice() {
  static IDirect3DDevice8* device = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (!CreateLockableBackBufferDevice(&device)) device = nullptr;
  }
  return device;
}

D3DPRESENT_PARAMETERS LockableBackBufferParameters() { return g_parameters; }

const char* SurfaceKindName(SurfaceKind kind) {
  switch (kind) {
    case SurfaceKind::kImage:
      return "image surface";
    case SurfaceKind::kLockableRenderTarget:
      return "lockable render target";
    case SurfaceKind::kRenderTarget:
      return "render target";
    case SurfaceKind::kRenderTargetTexture:
      return "render-target texture";
    case SurfaceKind::kManagedTexture:
      return "managed texture";
    case SurfaceKind::kBackBuffer:
      return "lockable back buffer";
  }
  return "?";
}

OwnedSurface::~OwnedSurface() {
  // Surface and texture are separate references, because GetSurfaceLevel adds one of its own; both
  // have to be given back.
  if (surface != nullptr) surface->Release();
  if (texture != nullptr) texture->Release();
}

HRESULT CreateSurface(IDirect3DDevice8* device, SurfaceKind kind, D3DFORMAT format, UINT width,
                      UINT height, OwnedSurface* out) {
  switch (kind) {
    case SurfaceKind::kImage:
      return device->CreateImageSurface(width, height, format, &out->surface);
    case SurfaceKind::kLockableRenderTarget:
    case SurfaceKind::kRenderTarget:
      return device->CreateRenderTarget(width, height, format, D3DMULTISAMPLE_NONE,
                                        kind == SurfaceKind::kLockableRenderTarget, &out->surface);
    case SurfaceKind::kRenderTargetTexture:
    case SurfaceKind::kManagedTexture: {
      const bool target = kind == SurfaceKind::kRenderTargetTexture;
      HRESULT status =
          device->CreateTexture(width, height, 1, target ? D3DUSAGE_RENDERTARGET : 0, format,
                                target ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &out->texture);
      // If this fails, the texture is already in out, and the destructor of OwnedSurface releases
      // it.
      if (SUCCEEDED(status)) status = out->texture->GetSurfaceLevel(0, &out->surface);
      return status;
    }
    case SurfaceKind::kBackBuffer: {
      const HRESULT status = device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &out->surface);
      if (FAILED(status)) return status;
      D3DSURFACE_DESC desc{};
      out->surface->GetDesc(&desc);
      // On a mismatch the reference from GetBackBuffer stays in out, so the caller's OwnedSurface
      // still releases it despite the failure status.
      const bool matches = desc.Format == format && desc.Width == width && desc.Height == height;
      return matches ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
  }
  return D3DERR_INVALIDCALL;
}

// Tries a real lock and undoes it at once, leaving the surface free for the caller to lock.
bool SurfaceLocks(IDirect3DSurface8* surface) {
  D3DLOCKED_RECT locked{};
  if (FAILED(surface->LockRect(&locked, nullptr, 0))) return false;
  surface->UnlockRect();
  return true;
}

uint32_t ColourBits(D3DFORMAT format) {
  // The shift keeps as many low bits as the pixel has: two bytes shift by 16 and give 0xFFFF, four
  // shift by 0 and keep all 32. A size of 0 would shift by 32, which is undefined.
  return format == D3DFMT_X8R8G8B8 ? 0x00FFFFFFu
                                   : 0xFFFFFFFFu >> (32 - 8 * StorageBytesPerPixel(format));
}

SurfaceImage PatternPixels(D3DFORMAT format, UINT width, UINT height, uint32_t seed) {
  const uint32_t bytes = StorageBytesPerPixel(format);
  // The pitch has no padding: 8 x 4 pixels of two bytes give a pitch of 16 and 64 bytes in all.
  SurfaceImage image{std::vector<uint8_t>(size_t(width) * height * bytes), int32_t(width * bytes),
                     bytes};
  for (size_t i = 0; i < image.bytes.size(); ++i) {
    // Each byte depends only on the seed and its offset, so a pattern can be regenerated exactly.
    // The top byte is kept because multiplication mixes the high bits best.
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(i) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    image.bytes[i] = static_cast<uint8_t>(h >> 24);
  }
  return image;
}

void PutPixels(IDirect3DDevice8* device, IDirect3DSurface8* surface, const SurfaceImage& pixels) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  IDirect3DSurface8* target = surface;
  IDirect3DSurface8* staging = nullptr;
  if (!SurfaceLocks(surface)) {
    ASSERT_EQ(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &staging), D3D_OK);
    target = staging;
  }
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(target->LockRect(&locked, nullptr, 0), D3D_OK);
  // The row length comes from the image, not the surface, so the image must have the surface's
  // width and at least its height.
  CopyRows(static_cast<uint8_t*>(locked.pBits), size_t(locked.Pitch), pixels.bytes.data(),
           size_t(pixels.pitch), size_t(pixels.pitch), desc.Height);
  target->UnlockRect();
  if (staging != nullptr) {
    // The staging surface has to be unlocked before this copy. A failure is recorded without
    // returning, so staging is still released.
    EXPECT_EQ(device->CopyRects(staging, nullptr, 0, surface, nullptr), D3D_OK) << "upload";
    staging->Release();
  }
}

SurfaceImage GetPixels(IDirect3DDevice8* device, IDirect3DSurface8* surface) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  const uint32_t bytes = StorageBytesPerPixel(desc.Format);
  SurfaceImage pixels{std::vector<uint8_t>(size_t(desc.Width) * desc.Height * bytes),
                      int32_t(desc.Width * bytes), bytes};
  IDirect3DSurface8* source = surface;
  IDirect3DSurface8* staging = nullptr;
  if (!SurfaceLocks(surface)) {
    // The copy is attempted only if the staging surface was made. On either failure the caller
    // gets an image of the right size filled with zeros.
    if (device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &staging) != D3D_OK ||
        device->CopyRects(surface, nullptr, 0, staging, nullptr) != D3D_OK) {
      ADD_FAILURE() << "cannot read the surface back";
      if (staging != nullptr) staging->Release();
      return pixels;
    }
    source = staging;
  }
  D3DLOCKED_RECT locked{};
  if (source->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    CopyRows(pixels.bytes.data(), size_t(pixels.pitch), static_cast<const uint8_t*>(locked.pBits),
             size_t(locked.Pitch), size_t(pixels.pitch), desc.Height);
    source->UnlockRect();
  } else {
    ADD_FAILURE() << "cannot lock the surface to read it";
  }
  if (staging != nullptr) staging->Release();
  return pixels;
}

int64_t FirstDifferentPixelRow(const SurfaceImage& actual, const SurfaceImage& expected, UINT width,
                               UINT height, uint32_t colourBits) {
  // Images of different size or pitch count as differing from row 0, which also keeps the loop
  // from indexing two unlike layouts.
  if (actual.bytes.size() != expected.bytes.size() || actual.pitch != expected.pitch) return 0;
  for (UINT y = 0; y < height; ++y) {
    for (UINT x = 0; x < width; ++x) {
      // XOR leaves the differing bits and the mask drops those that do not matter: 0xFF102030 and
      // 0x00102030 are equal under 0x00FFFFFF.
      if (((PixelAt(actual, x, y) ^ PixelAt(expected, x, y)) & colourBits) != 0) return y;
    }
  }
  return -1;
}

ULONG ReferenceCount(IUnknown* object) {
  // COM offers no plain query for the count, so it is raised by one and the value Release returns
  // is the original.
  object->AddRef();
  return object->Release();
}
