#include "tools/selftest/d3d_device.h"

#include <cstring>

#include "tools/selftest/pixel_rows.h"
#include "tools/selftest/refusing_device.h"
#include "tools/selftest/report.h"

std::string StatusText(HRESULT status) {
  const char* name = "";
  switch (status) {
    case D3D_OK:
      name = " D3D_OK";
      break;
    case D3DERR_INVALIDCALL:
      name = " D3DERR_INVALIDCALL";
      break;
    case D3DERR_NOTAVAILABLE:
      name = " D3DERR_NOTAVAILABLE";
      break;
    case D3DERR_OUTOFVIDEOMEMORY:
      name = " D3DERR_OUTOFVIDEOMEMORY";
      break;
    case E_OUTOFMEMORY:
      name = " E_OUTOFMEMORY";
      break;
    case D3DERR_DEVICELOST:
      name = " D3DERR_DEVICELOST";
      break;
    default:
      break;
  }
  return Format("0x%08lX%s", static_cast<unsigned long>(status), name);
}

bool CreateDevice(uint32_t width, uint32_t height, Device* device, std::string* reason) {
  device->d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (device->d3d == nullptr) {
    *reason = "Direct3DCreate8 failed: no Direct3D 8 runtime";
    return false;
  }
  D3DADAPTER_IDENTIFIER8 identifier{};
  if (SUCCEEDED(device->d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier))) {
    const LARGE_INTEGER version = identifier.DriverVersion;
    device->adapter =
        Format("adapter \"%s\", driver %s %lu.%lu.%lu.%lu, vendor 0x%04lX device 0x%04lX",
               identifier.Description, identifier.Driver,
               static_cast<unsigned long>(HIWORD(version.HighPart)),
               static_cast<unsigned long>(LOWORD(version.HighPart)),
               static_cast<unsigned long>(HIWORD(version.LowPart)),
               static_cast<unsigned long>(LOWORD(version.LowPart)),
               static_cast<unsigned long>(identifier.VendorId),
               static_cast<unsigned long>(identifier.DeviceId));
  } else {
    device->adapter = "adapter unknown (GetAdapterIdentifier failed)";
  }
  D3DDISPLAYMODE mode{};
  const HRESULT modeStatus = device->d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  if (FAILED(modeStatus)) {
    *reason = "GetAdapterDisplayMode failed with " + StatusText(modeStatus);
    return false;
  }
  device->desktopFormat = mode.Format;
  device->desktopWidth = mode.Width;
  device->desktopHeight = mode.Height;

  // Never shown: the device only needs a window to belong to.
  device->window = CreateWindowA("STATIC", "zqk-selftest", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (device->window == nullptr) {
    *reason = Format("cannot create a window (error %lu)", GetLastError());
    return false;
  }
  D3DPRESENT_PARAMETERS present{};
  present.BackBufferWidth = width;
  present.BackBufferHeight = height;
  present.BackBufferFormat = mode.Format;
  present.BackBufferCount = 1;
  present.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present.hDeviceWindow = device->window;
  present.Windowed = TRUE;
  present.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  const HRESULT status =
      device->d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, device->window,
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &device->device);
  if (FAILED(status)) {
    device->device = nullptr;
    *reason = Format(
        "no Direct3D 8 HAL device: CreateDevice with a %ux%u %s back buffer failed "
        "with %s",
        width, height, FormatName(mode.Format), StatusText(status).c_str());
    return false;
  }
  device->refusing = CreateSameSurfaceRefusingDevice(device->device);
  if (device->refusing == nullptr) {
    *reason = "out of memory for the device that refuses copies within one surface";
    return false;
  }
  return true;
}

void ReleaseDevice(Device* device) {
  if (device->refusing != nullptr) device->refusing->Release();
  if (device->device != nullptr) device->device->Release();
  if (device->d3d != nullptr) device->d3d->Release();
  if (device->window != nullptr) DestroyWindow(device->window);
  *device = Device{};
}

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
    case SurfaceKind::kBackBuffer:
      return "back-buffer";
  }
  return "?";
}

HRESULT CreateSurface(const Device& device, SurfaceKind kind, D3DFORMAT format, uint32_t width,
                      uint32_t height, OwnedSurface* out) {
  ReleaseSurface(out);
  IDirect3DDevice8* d = device.device;
  switch (kind) {
    case SurfaceKind::kImage:
      return d->CreateImageSurface(width, height, format, &out->surface);
    case SurfaceKind::kLockableRenderTarget:
    case SurfaceKind::kRenderTarget:
      return d->CreateRenderTarget(width, height, format, D3DMULTISAMPLE_NONE,
                                   kind == SurfaceKind::kLockableRenderTarget, &out->surface);
    case SurfaceKind::kRenderTargetTexture: {
      HRESULT status = d->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format,
                                        D3DPOOL_DEFAULT, &out->texture);
      if (SUCCEEDED(status)) status = out->texture->GetSurfaceLevel(0, &out->surface);
      if (FAILED(status)) ReleaseSurface(out);
      return status;
    }
    case SurfaceKind::kBackBuffer: {
      HRESULT status = d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &out->surface);
      if (FAILED(status)) return status;
      D3DSURFACE_DESC desc{};
      out->surface->GetDesc(&desc);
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
  surface->surface = nullptr;
  surface->texture = nullptr;
}

OwnedSurface::~OwnedSurface() { ReleaseSurface(this); }

bool SurfaceLocks(IDirect3DSurface8* surface) {
  D3DLOCKED_RECT locked{};
  if (FAILED(surface->LockRect(&locked, nullptr, 0))) return false;
  surface->UnlockRect();
  return true;
}

namespace {

// Copies rows between a lock and tightly packed rows.
void CopyRows(uint8_t* to, size_t toPitch, const uint8_t* from, size_t fromPitch, size_t rowBytes,
              uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y) std::memcpy(to + toPitch * y, from + fromPitch * y, rowBytes);
}

bool LockedWrite(IDirect3DSurface8* surface, const D3DSURFACE_DESC& desc,
                 const SurfaceImage& pixels) {
  D3DLOCKED_RECT locked{};
  if (FAILED(surface->LockRect(&locked, nullptr, 0))) return false;
  CopyRows(static_cast<uint8_t*>(locked.pBits), size_t(locked.Pitch), pixels.bytes.data(),
           size_t(pixels.pitch), size_t(pixels.pitch), desc.Height);
  surface->UnlockRect();
  return true;
}

bool LockedRead(IDirect3DSurface8* surface, const D3DSURFACE_DESC& desc, SurfaceImage* pixels) {
  D3DLOCKED_RECT locked{};
  if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return false;
  const uint32_t bytes = FormatBytes(desc.Format);
  *pixels = SurfaceImage{std::vector<uint8_t>(size_t(desc.Width) * desc.Height * bytes),
                         static_cast<int32_t>(desc.Width * bytes), bytes};
  CopyRows(pixels->bytes.data(), size_t(pixels->pitch), static_cast<const uint8_t*>(locked.pBits),
           size_t(locked.Pitch), size_t(pixels->pitch), desc.Height);
  surface->UnlockRect();
  return true;
}

}  // namespace

bool PutPixels(const Device& device, IDirect3DSurface8* surface, const SurfaceImage& pixels,
               std::string* reason) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  if (LockedWrite(surface, desc, pixels)) return true;
  IDirect3DSurface8* staging = nullptr;
  HRESULT status =
      device.device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &staging);
  if (SUCCEEDED(status) && !LockedWrite(staging, desc, pixels)) status = D3DERR_INVALIDCALL;
  if (SUCCEEDED(status)) {
    const RECT whole{0, 0, LONG(desc.Width), LONG(desc.Height)};
    const POINT origin{0, 0};
    status = device.device->CopyRects(staging, &whole, 1, surface, &origin);
    if (FAILED(status)) *reason = "uploading with CopyRects failed with " + StatusText(status);
  } else {
    *reason = "no image surface to upload from: " + StatusText(status);
  }
  if (staging != nullptr) staging->Release();
  return SUCCEEDED(status);
}

bool GetPixels(const Device& device, IDirect3DSurface8* surface, SurfaceImage* pixels,
               std::string* reason) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  if (LockedRead(surface, desc, pixels)) return true;
  IDirect3DSurface8* staging = nullptr;
  HRESULT status =
      device.device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &staging);
  if (SUCCEEDED(status)) {
    const RECT whole{0, 0, LONG(desc.Width), LONG(desc.Height)};
    const POINT origin{0, 0};
    status = device.device->CopyRects(surface, &whole, 1, staging, &origin);
    if (FAILED(status)) {
      *reason = "reading back with CopyRects failed with " + StatusText(status);
    } else if (!LockedRead(staging, desc, pixels)) {
      status = D3DERR_INVALIDCALL;
      *reason = "the image surface read back into does not lock";
    }
  } else {
    *reason = "no image surface to read back into: " + StatusText(status);
  }
  if (staging != nullptr) staging->Release();
  return SUCCEEDED(status);
}

SameSurfaceCopy ProbeCopyWithinOneSurface(const Device& device, SurfaceKind kind) {
  constexpr uint32_t kWidth = 16;
  SameSurfaceCopy probe;
  OwnedSurface surface;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  for (D3DFORMAT candidate : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}) {
    if (SUCCEEDED(CreateSurface(device, kind, candidate, kWidth, 2, &surface))) {
      format = candidate;
      break;
    }
  }
  if (format == D3DFMT_UNKNOWN) return probe;
  // Row 0 a ramp of colours, row 1 black: the copy sends row 0 onto row 1.
  const uint32_t bytes = FormatBytes(format);
  SurfaceImage pixels{std::vector<uint8_t>(size_t(kWidth) * 2 * bytes), int32_t(kWidth * bytes),
                      bytes};
  for (uint32_t i = 0; i < kWidth * bytes; ++i) pixels.bytes[i] = uint8_t(0x11 + 0x0F * i);
  std::string why;
  if (!PutPixels(device, surface.surface, pixels, &why)) return probe;
  const RECT row{0, 0, LONG(kWidth), 1};
  const POINT below{0, 1};
  probe.status = device.device->CopyRects(surface.surface, &row, 1, surface.surface, &below);
  SurfaceImage after;
  if (!GetPixels(device, surface.surface, &after, &why)) return probe;
  probe.tried = true;
  const uint32_t colourBits = FormatColourBits(format);
  probe.moved = true;
  for (uint32_t x = 0; x < kWidth; ++x) {
    if (((PixelAt(after, x, 0) ^ PixelAt(after, x, 1)) & colourBits) != 0) probe.moved = false;
  }
  return probe;
}
