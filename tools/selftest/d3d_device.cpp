/*
 * Sets up and tears down the Direct3D objects the self-test works with, and tries one copy within
 * a single surface. CreateDevice fills the Device step by step and stops at the first step that
 * fails, leaving what it has made so far in place for ReleaseDevice, which skips null members. The
 * probe talks to the runtime's own device, not to the wrappers, so its answer is the runtime's.
 */
#include "tools/selftest/d3d_device.h"

#include "tools/selftest/pixel_rows.h"
#include "tools/selftest/refusing_device.h"
#include "tools/selftest/report.h"

bool CreateDevice(uint32_t width, uint32_t height, Device* device, std::string* reason) {
  device->d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (device->d3d == nullptr) {
    *reason = "Direct3DCreate8 failed: no Direct3D 8 runtime";
    return false;
  }
  D3DADAPTER_IDENTIFIER8 identifier{};
  // The adapter's identity only serves the report, so failing to get it does not stop the setup.
  if (SUCCEEDED(device->d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier))) {
    // The version is four 16-bit numbers packed in 64 bits: a HighPart of 0x0006000E prints as
    // 6.14, and LowPart gives the last two.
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
  // A windowed Direct3D 8 device needs a back buffer in the format of the current display mode.
  present.BackBufferFormat = mode.Format;
  present.BackBufferCount = 1;
  present.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present.hDeviceWindow = device->window;
  present.Windowed = TRUE;
  // Without this flag the back buffer could not be locked.
  present.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  const HRESULT status =
      device->d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, device->window,
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &device->device);
  if (FAILED(status)) {
    // Keeps ReleaseDevice from releasing anything through this pointer after a failed call.
    device->device = nullptr;
    *reason = Format(
        "no Direct3D 8 HAL device: CreateDevice with a %ux%u %s back buffer failed "
        "with %s",
        width, height, FormatName(mode.Format), StatusText(status).c_str());
    return false;
  }
  // Both wrappers stand in front of the same runtime device, so surfaces made on that device can
  // be used through either.
  device->counting = CreateCountingDevice(device->device);
  device->refusing = CreateSameSurfaceRefusingDevice(device->device);
  if (device->counting == nullptr || device->refusing == nullptr) {
    *reason = "out of memory for the devices that count and refuse the plug-in's calls";
    return false;
  }
  return true;
}

// The wrappers go before the device they wrap, and the window last because the device was created
// on it. Clearing the struct at the end makes a second call harmless.
void ReleaseDevice(Device* device) {
  if (device->refusing != nullptr) device->refusing->Release();
  if (device->counting != nullptr) device->counting->Release();
  if (device->device != nullptr) device->device->Release();
  if (device->d3d != nullptr) device->d3d->Release();
  if (device->window != nullptr) DestroyWindow(device->window);
  *device = Device{};
}

// Makes a surface 16 columns wide and 2 rows high, copies its upper row onto its lower one and
// compares the two. `tried` stays false on each early return, so `moved` counts only once the
// pixels have been read back.
SameSurfaceCopy ProbeCopyWithinOneSurface(const Device& device, SurfaceKind kind) {
  constexpr uint32_t kWidth = 16;
  SameSurfaceCopy probe;
  OwnedSurface surface;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  // The first format the device accepts for this kind will do, as the question is about the copy
  // and not the format.
  for (D3DFORMAT candidate : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}) {
    if (SUCCEEDED(CreateSurface(device.device, kind, candidate, kWidth, 2, &surface))) {
      format = candidate;
      break;
    }
  }
  if (format == D3DFMT_UNKNOWN) return probe;
  // Row 0 a ramp of colours, row 1 black: the copy sends row 0 onto row 1.
  const uint32_t bytes = FormatBytes(format);
  SurfaceImage pixels{std::vector<uint8_t>(size_t(kWidth) * 2 * bytes), int32_t(kWidth * bytes),
                      bytes};
  // Fills row 0 only, with bytes 0x11, 0x20, 0x2F and so on, wrapping at 256. Row 1 keeps the
  // vector's zeros, so a copy that does nothing leaves the rows different.
  for (uint32_t i = 0; i < kWidth * bytes; ++i) pixels.bytes[i] = uint8_t(0x11 + 0x0F * i);
  std::string why;
  if (!PutPixels(device.device, surface.surface, pixels, &why)) return probe;
  const RECT row{0, 0, LONG(kWidth), 1};
  const POINT below{0, 1};
  // A failing status does not end the probe: the pixels are checked either way, so `status` and
  // `moved` are independent answers.
  probe.status = device.device->CopyRects(surface.surface, &row, 1, surface.surface, &below);
  SurfaceImage after;
  if (!GetPixels(device.device, surface.surface, &after, &why)) return probe;
  probe.tried = true;
  const uint32_t colourBits = FormatColourBits(format);
  probe.moved = true;
  for (uint32_t x = 0; x < kWidth; ++x) {
    // Bits that carry no colour, such as the X byte of X8R8G8B8, are masked out because their
    // content means nothing.
    if (((PixelAt(after, x, 0) ^ PixelAt(after, x, 1)) & colourBits) != 0) probe.moved = false;
  }
  return probe;
}
