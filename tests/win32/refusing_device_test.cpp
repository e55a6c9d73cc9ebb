// The device wrapper that refuses copies within one surface: what it turns
// down, what it lets through, and whose references it holds.
#include "tools/selftest/refusing_device.h"

#include <gtest/gtest.h>

#include "tests/win32/surface_support.h"
#include "tests/win32/win32_support.h"

namespace {

// The pixel helpers are handed the real device and not the wrapper, so the two refused CopyRects
// calls alone account for the count of 2.
TEST(RefusingDevice, RefusesOnlyCopiesWithinOneSurfaceAndCountsThem) {
  IDirect3DDevice8* real = LockableBackBufferDevice();
  ASSERT_NE(real, nullptr);
  IDirect3DDevice8* refusing = CreateSameSurfaceRefusingDevice(real);
  ASSERT_NE(refusing, nullptr);
  OwnedSurface a;
  OwnedSurface b;
  // Made through the wrapper: every other method reaches the device.
  ASSERT_EQ(refusing->CreateImageSurface(8, 4, D3DFMT_R5G6B5, &a.surface), D3D_OK);
  ASSERT_EQ(refusing->CreateImageSurface(8, 4, D3DFMT_R5G6B5, &b.surface), D3D_OK);
  WritePixels(real, a.surface, PatternPixels(D3DFMT_R5G6B5, 8, 4, 1));
  // The seeds differ, so b can match the snapshot of a only if the permitted copy really took
  // place.
  WritePixels(real, b.surface, PatternPixels(D3DFMT_R5G6B5, 8, 4, 2));
  const SurfaceImage aBefore = ReadPixels(real, a.surface);

  // Row 0 goes to row 2, so source and destination do not overlap: the refusal comes from the
  // shared surface, not from the rectangles.
  const RECT row{0, 0, 8, 1};
  const POINT below{0, 2};
  EXPECT_EQ(refusing->CopyRects(a.surface, &row, 1, a.surface, &below), D3DERR_INVALIDCALL);
  EXPECT_EQ(refusing->CopyRects(a.surface, nullptr, 0, a.surface, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(RefusedSameSurfaceCopies(refusing), 2u);
  // The mask 0xFFFF covers all 16 bits of an R5G6B5 pixel, and -1 means no row differs: a refused
  // copy wrote nothing.
  EXPECT_EQ(FirstDifferentPixelRow(ReadPixels(real, a.surface), aBefore, 8, 4, 0xFFFF), -1);

  EXPECT_EQ(refusing->CopyRects(a.surface, nullptr, 0, b.surface, nullptr), D3D_OK);
  EXPECT_EQ(FirstDifferentPixelRow(ReadPixels(real, b.surface), aBefore, 8, 4, 0xFFFF), -1);
  EXPECT_EQ(RefusedSameSurfaceCopies(refusing), 2u);
  refusing->Release();
}

TEST(RefusingDevice, RefusesCreationsWithTheStatusSetUntilItIsCleared) {
  IDirect3DDevice8* real = LockableBackBufferDevice();
  ASSERT_NE(real, nullptr);
  const D3DFORMAT format = LockableBackBufferParameters().BackBufferFormat;
  for (IDirect3DDevice8* wrapper :
       {CreateSameSurfaceRefusingDevice(real), CreateCountingDevice(real)}) {
    ASSERT_NE(wrapper, nullptr);
    // Both wrappers are created before the first pass begins, so the baseline is taken inside the
    // loop, where it already includes any reference they hold.
    const ULONG held = ReferenceCount(real);
    SetRefusedCreationStatus(wrapper, D3DERR_OUTOFVIDEOMEMORY);
    // Stale values the refusals must clear.
    int stale = 0;
    // The address is only a non-null marker and is not dereferenced. Starting from null would hide
    // a refusal that left the output untouched.
    IDirect3DSurface8* image = reinterpret_cast<IDirect3DSurface8*>(&stale);
    IDirect3DSurface8* target = image;
    BeginCallWatch(wrapper, nullptr);
    EXPECT_EQ(wrapper->CreateImageSurface(8, 4, format, &image), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(wrapper->CreateRenderTarget(8, 4, format, D3DMULTISAMPLE_NONE, FALSE, &target),
              D3DERR_OUTOFVIDEOMEMORY);
    const DeviceCalls calls = EndCallWatch(wrapper);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(calls.imageSurfacesMade + calls.renderTargetsMade, 0u);
    EXPECT_EQ(ReferenceCount(real), held) << "nothing made on the device";
    SetRefusedCreationStatus(wrapper, 0);
    OwnedSurface made;
    EXPECT_EQ(wrapper->CreateImageSurface(8, 4, format, &made.surface), D3D_OK);
    wrapper->Release();
  }
}

TEST(RefusingDevice, HoldsItsDeviceUntilItsLastReleaseAndAnswersForItself) {
  IDirect3DDevice8* real = LockableBackBufferDevice();
  ASSERT_NE(real, nullptr);
  const ULONG alone = ReferenceCount(real);
  IDirect3DDevice8* refusing = CreateSameSurfaceRefusingDevice(real);
  ASSERT_NE(refusing, nullptr);
  EXPECT_EQ(ReferenceCount(real), alone + 1);

  void* asDevice = nullptr;
  void* asUnknown = nullptr;
  // Non-null at the start, so the later null check proves that a failed query clears its output.
  void* asOther = &asOther;
  EXPECT_EQ(refusing->QueryInterface(IID_IDirect3DDevice8, &asDevice), S_OK);
  EXPECT_EQ(refusing->QueryInterface(__uuidof(IUnknown), &asUnknown), S_OK);
  EXPECT_EQ(refusing->QueryInterface(IID_IDirect3D8, &asOther), E_NOINTERFACE);
  EXPECT_EQ(asDevice, refusing);
  EXPECT_EQ(asUnknown, static_cast<IUnknown*>(refusing));
  EXPECT_EQ(asOther, nullptr);
  // Creation gave one reference and each of the two successful queries added another, so the three
  // releases answer 2, 1 and 0.
  EXPECT_EQ(refusing->Release(), 2u);
  EXPECT_EQ(refusing->Release(), 1u);
  // The wrapper's own count does not show on the real device: it holds a single reference there,
  // returned only by the last release.
  EXPECT_EQ(ReferenceCount(real), alone + 1);
  EXPECT_EQ(refusing->Release(), 0u);
  EXPECT_EQ(ReferenceCount(real), alone);
  EXPECT_EQ(CreateSameSurfaceRefusingDevice(nullptr), nullptr);
}

}  // namespace
