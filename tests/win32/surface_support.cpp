/*
 * Gives the Windows tests one shared device and reports failed pixel transfers through gtest.
 * LockableBackBufferDevice has to run before LockableBackBufferParameters, whose result its
 * creation call fills in.
 */
#include "tests/win32/surface_support.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/win32/win32_support.h"
#include "tools/selftest/pixel_rows.h"

namespace {

D3DPRESENT_PARAMETERS g_parameters{};

}  // namespace

IDirect3DDevice8* LockableBackBufferDevice() {
  static IDirect3DDevice8* device = nullptr;
  // Records the attempt, not its success, so a refused creation is not repeated.
  static bool tried = false;
  if (!tried) {
    tried = true;
    device = CreateHiddenWindowDevice(kFrameWidth, kFrameHeight, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER,
                                      &g_parameters);
  }
  return device;
}

D3DPRESENT_PARAMETERS LockableBackBufferParameters() { return g_parameters; }

SurfaceImage PatternPixels(D3DFORMAT format, UINT width, UINT height, uint32_t seed) {
  return HashedImage(width, height, StorageBytesPerPixel(format), seed);
}

void WritePixels(IDirect3DDevice8* device, IDirect3DSurface8* surface, const SurfaceImage& pixels) {
  std::string why;
  EXPECT_TRUE(PutPixels(device, surface, pixels, &why)) << why;
}

SurfaceImage ReadPixels(IDirect3DDevice8* device, IDirect3DSurface8* surface) {
  SurfaceImage pixels;
  std::string why;
  // EXPECT lets the test run on, so a failed read still returns an image.
  EXPECT_TRUE(GetPixels(device, surface, &pixels, &why)) << why;
  return pixels;
}

ULONG ReferenceCount(IUnknown* object) {
  // Release returns the count after its decrement, which undoes the AddRef.
  object->AddRef();
  return object->Release();
}
