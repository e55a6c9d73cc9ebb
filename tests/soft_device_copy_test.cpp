// The software device's row copy: long rows into a large surface take a
// streaming path with an unaligned head and a tail; short, overlapping or
// cache-sized ones memmove. Whatever the
// path, the destination row must equal the source row and nothing else may
// change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/software/software_host.h"

namespace {

constexpr uint32_t kX8R8G8B8 = 22;
constexpr uint32_t kR8G8B8 = 20;

void FillBytes(PlatformSurface* surface, uint8_t seed) {
  const size_t size = SoftSurfaceByteSize(surface);
  for (size_t i = 0; i < size; ++i) surface->bits[i] = static_cast<uint8_t>(i * 7 + seed);
}

TEST(SoftDeviceCopy, RowLandsExactlyForEveryLengthAndAlignment) {
  struct Case {
    uint32_t format;
    uint32_t width;
    int32_t sourceLeft;
    int32_t sourceRight;
    int32_t destinationX;
    bool sameSurface;
    int32_t sourceRow;
    int32_t destinationRow;
  };
  const Case cases[] = {
      {kX8R8G8B8, 1920, 0, 1920, 0, false, 5, 9},    // long, aligned
      {kX8R8G8B8, 1920, 3, 1920, 0, false, 5, 9},    // unaligned source
      {kX8R8G8B8, 1920, 0, 1917, 3, false, 5, 9},    // unaligned destination, odd tail
      {kR8G8B8, 1925, 1, 1924, 2, false, 2, 0},      // 3-byte pixels, nothing aligned
      {kX8R8G8B8, 1920, 0, 1920, 0, true, 20, 10},   // same surface, rows apart
      {kX8R8G8B8, 1920, 0, 1920, 0, true, 10, 10},   // a row onto itself
      {kX8R8G8B8, 1920, 0, 1900, 20, true, 10, 10},  // same row shifted: overlaps
      {kX8R8G8B8, 1920, 20, 1920, 0, true, 10, 10},  // same row shifted the other way
      {kX8R8G8B8, 1020, 0, 1020, 0, false, 1, 1},    // just under the streaming length
      {kX8R8G8B8, 1024, 0, 1024, 0, false, 31, 31},  // the last row, by the guard page
  };
  // Streaming for every surface, then for none.
  for (const size_t streamingSurfaceBytes : {size_t{1}, SIZE_MAX}) {
    for (const Case& c : cases) {
      PlatformSurface* source = SoftSurfaceCreate(c.format, c.width, 32);
      PlatformSurface* destination =
          c.sameSurface ? source : SoftSurfaceCreate(c.format, c.width, 32);
      FillBytes(source, 1);
      if (!c.sameSurface) FillBytes(destination, 101);
      const size_t size = SoftSurfaceByteSize(destination);
      std::vector<uint8_t> expected(destination->bits, destination->bits + size);
      const uint32_t pixel = SoftBytesPerPixel(c.format);
      const size_t rowBytes = size_t(c.sourceRight - c.sourceLeft) * pixel;
      std::memmove(expected.data() + size_t(destination->pitch) * c.destinationRow +
                       size_t(c.destinationX) * pixel,
                   SoftSurfaceRow(source, c.sourceRow) + size_t(c.sourceLeft) * pixel, rowBytes);

      PlatformDevice device{};
      device.streamingSurfaceBytes = streamingSurfaceBytes;
      const Rect row{c.sourceLeft, c.sourceRow, c.sourceRight, c.sourceRow + 1};
      const Point to{c.destinationX, c.destinationRow};
      ASSERT_EQ(DeviceCopyRect(&device, source, &row, destination, &to), PLATFORM_D3D_OK);
      EXPECT_EQ(std::memcmp(destination->bits, expected.data(), size), 0)
          << "width " << c.width << ", source columns " << c.sourceLeft << ".." << c.sourceRight
          << " of row " << c.sourceRow << " to (" << c.destinationX << ", " << c.destinationRow
          << ")" << (c.sameSurface ? " in the same surface" : "")
          << (streamingSurfaceBytes == 1 ? ", streaming" : ", plain stores");
      if (!c.sameSurface) SoftSurfaceDestroy(destination);
      SoftSurfaceDestroy(source);
    }
  }
}

// The switches that make the device keep the reference's rule, or fail a
// temporary surface, and the whole-surface copy a readback uses.
TEST(SoftDeviceCopy, SwitchesRefuseWhatTheyNameAndNothingElse) {
  PlatformSurface* a = SoftSurfaceCreate(kX8R8G8B8, 8, 4);
  PlatformSurface* b = SoftSurfaceCreate(kX8R8G8B8, 8, 4);
  const Rect row{0, 1, 8, 2};
  const Point to{0, 3};

  PlatformDevice refusing{};
  refusing.refuseSameSurfaceCopies = true;
  EXPECT_EQ(DeviceCopyRect(&refusing, a, &row, a, &to), PLATFORM_D3DERR_INVALIDCALL);
  EXPECT_EQ(DeviceCopyRect(&refusing, a, &row, b, &to), PLATFORM_D3D_OK);
  EXPECT_EQ(refusing.sameSurfaceCopies, 1u);
  EXPECT_EQ(refusing.refusedCopies, 1u);

  PlatformDevice secondRefused{};
  secondRefused.refuseSameSurfaceCopyNumber = 2;
  EXPECT_EQ(DeviceCopyRect(&secondRefused, a, &row, a, &to), PLATFORM_D3D_OK);
  EXPECT_EQ(DeviceCopyRect(&secondRefused, a, &row, b, &to), PLATFORM_D3D_OK);
  EXPECT_EQ(DeviceCopyRect(&secondRefused, a, &row, a, &to), PLATFORM_D3DERR_INVALIDCALL);
  EXPECT_EQ(DeviceCopyRect(&secondRefused, a, &row, a, &to), PLATFORM_D3D_OK);

  // A whole-surface copy needs two surfaces of one size and format.
  FillBytes(a, 3);
  PlatformDevice device{};
  ASSERT_EQ(DeviceCopySurface(&device, a, b), PLATFORM_D3D_OK);
  EXPECT_EQ(std::memcmp(a->bits, b->bits, SoftSurfaceByteSize(a)), 0);
  PlatformSurface* narrower = SoftSurfaceCreate(kX8R8G8B8, 7, 4);
  EXPECT_EQ(DeviceCopySurface(&device, a, a), PLATFORM_D3DERR_INVALIDCALL);
  EXPECT_EQ(DeviceCopySurface(&device, a, narrower), PLATFORM_D3DERR_INVALIDCALL);

  PlatformSurface* temporary = nullptr;
  ASSERT_EQ(DeviceCreateTemporarySurface(&device, kR8G8B8, 5, 3, &temporary), PLATFORM_D3D_OK);
  EXPECT_EQ(temporary->format, kR8G8B8);
  EXPECT_EQ(temporary->width, 5u);
  EXPECT_EQ(device.temporarySurfacesAlive, 1u);
  TemporarySurfaceRelease(temporary);
  EXPECT_EQ(device.temporarySurfacesAlive, 0u);
  EXPECT_EQ(device.temporarySurfacesCreated, 1u);
  device.refuseTemporarySurfaces = true;
  temporary = a;
  EXPECT_EQ(DeviceCreateTemporarySurface(&device, kR8G8B8, 5, 3, &temporary),
            PLATFORM_D3DERR_INVALIDCALL);
  EXPECT_EQ(temporary, nullptr);
  EXPECT_EQ(device.temporarySurfacesCreated, 1u);

  // A temporary render target lives in the default pool and does not lock.
  PlatformSurface* target = nullptr;
  ASSERT_EQ(DeviceCreateTemporaryRenderTarget(&device, kX8R8G8B8, 4, 2, &target), PLATFORM_D3D_OK);
  SurfaceDesc desc{};
  SurfaceGetDesc(target, &desc);
  EXPECT_EQ(desc.pool, PLATFORM_POOL_DEFAULT);
  EXPECT_EQ(desc.usage, PLATFORM_USAGE_RENDERTARGET);
  LockedRect locked{};
  EXPECT_NE(SurfaceLock(target, &locked), PLATFORM_D3D_OK);
  EXPECT_EQ(device.temporaryRenderTargetsCreated, 1u);
  TemporarySurfaceRelease(target);
  EXPECT_EQ(device.temporarySurfacesAlive, 0u);
  device.refuseTemporaryRenderTargets = true;
  EXPECT_EQ(DeviceCreateTemporaryRenderTarget(&device, kX8R8G8B8, 4, 2, &target),
            PLATFORM_D3DERR_INVALIDCALL);
  EXPECT_EQ(target, nullptr);

  SoftSurfaceDestroy(narrower);
  SoftSurfaceDestroy(b);
  SoftSurfaceDestroy(a);
}

TEST(SoftDeviceCopy, RuntimeQuirksTouchOnlyTheCopiesTheyName) {
  constexpr uint32_t kA8P8 = 40;
  PlatformSurface* renderTarget = SoftSurfaceCreate(kX8R8G8B8, 6, 4);
  PlatformSurface* image = SoftSurfaceCreate(kX8R8G8B8, 6, 4);
  PlatformSurface* managed = SoftSurfaceCreate(kX8R8G8B8, 6, 4);
  SoftSurfaceSetKind(renderTarget, PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, false);
  SoftSurfaceSetKind(image, PLATFORM_POOL_SYSTEMMEM, 0, true);
  SoftSurfaceSetKind(managed, PLATFORM_POOL_MANAGED, 0, true);
  const Rect row{0, 1, 6, 2};
  const Point to{0, 1};
  const size_t rowBytes = 6 * 4;

  // A rectangle read back out of the default pool blackens the rest of the
  // destination; a whole-surface copy does not. Both count as readbacks.
  PlatformDevice vulkan{};
  vulkan.readbackOverwritesDestination = true;
  vulkan.refuseManagedToDefaultCopies = true;
  FillBytes(renderTarget, 1);
  FillBytes(image, 2);
  ASSERT_EQ(DeviceCopyRect(&vulkan, renderTarget, &row, image, &to), PLATFORM_D3D_OK);
  EXPECT_EQ(std::memcmp(SoftSurfaceRow(image, 1), SoftSurfaceRow(renderTarget, 1), rowBytes), 0);
  for (uint32_t y : {0u, 2u, 3u}) {
    EXPECT_EQ(SoftSurfaceRow(image, y)[0], 0) << "row " << y;
  }
  FillBytes(image, 2);
  ASSERT_EQ(DeviceCopySurface(&vulkan, renderTarget, image), PLATFORM_D3D_OK);
  EXPECT_EQ(std::memcmp(image->bits, renderTarget->bits, SoftSurfaceByteSize(image)), 0);
  EXPECT_EQ(vulkan.defaultPoolReadbacks, 2u);
  // Into the default pool: right, and no readback.
  FillBytes(image, 2);
  FillBytes(renderTarget, 1);
  const uint8_t above = SoftSurfaceRow(renderTarget, 0)[0];
  ASSERT_EQ(DeviceCopyRect(&vulkan, image, &row, renderTarget, &to), PLATFORM_D3D_OK);
  EXPECT_EQ(std::memcmp(SoftSurfaceRow(renderTarget, 1), SoftSurfaceRow(image, 1), rowBytes), 0);
  EXPECT_EQ(SoftSurfaceRow(renderTarget, 0)[0], above);
  EXPECT_EQ(vulkan.defaultPoolReadbacks, 2u);
  // Out of a managed surface into the default pool: refused; elsewhere taken.
  EXPECT_EQ(DeviceCopyRect(&vulkan, managed, &row, renderTarget, &to), PLATFORM_D3DERR_INVALIDCALL);
  EXPECT_EQ(DeviceCopyRect(&vulkan, managed, &row, image, &to), PLATFORM_D3D_OK);

  // A format refused between two system-memory surfaces only.
  PlatformSurface* imageA8P8 = SoftSurfaceCreate(kA8P8, 6, 4);
  PlatformSurface* otherA8P8 = SoftSurfaceCreate(kA8P8, 6, 4);
  PlatformSurface* targetA8P8 = SoftSurfaceCreate(kA8P8, 6, 4);
  SoftSurfaceSetKind(imageA8P8, PLATFORM_POOL_SYSTEMMEM, 0, true);
  SoftSurfaceSetKind(otherA8P8, PLATFORM_POOL_SYSTEMMEM, 0, true);
  PlatformDevice overDirect3D9{};
  overDirect3D9.refuseSystemMemoryCopiesOfFormat = kA8P8;
  EXPECT_EQ(DeviceCopyRect(&overDirect3D9, imageA8P8, &row, otherA8P8, &to),
            PLATFORM_D3DERR_INVALIDCALL);
  EXPECT_EQ(DeviceCopySurface(&overDirect3D9, imageA8P8, otherA8P8), PLATFORM_D3DERR_INVALIDCALL);
  EXPECT_EQ(DeviceCopyRect(&overDirect3D9, imageA8P8, &row, targetA8P8, &to), PLATFORM_D3D_OK);
  EXPECT_EQ(DeviceCopyRect(&overDirect3D9, image, &row, managed, &to), PLATFORM_D3D_OK);

  for (PlatformSurface* s : {renderTarget, image, managed, imageA8P8, otherA8P8, targetA8P8}) {
    SoftSurfaceDestroy(s);
  }
}

// The copies into a multisampled surface each switch names: right, refused,
// or answered 0 with nothing written; copies between multisampled surfaces
// only of one type; the other copies untouched.
TEST(SoftDeviceCopy, MultisampledSwitchesTouchOnlyTheCopiesTheyName) {
  struct Case {
    const char* what;
    SoftCopyOutcome plainInto;
    SoftCopyOutcome systemMemoryInto;
    bool destinationMadeLockable;
    bool fromImage;
    int32_t status;
    bool arrives;
  };
  const Case cases[] = {
      {"plain into unlockable, right", SOFT_COPY_RIGHT, SOFT_COPY_REFUSED, false, false,
       PLATFORM_D3D_OK, true},
      {"plain into unlockable, lost", SOFT_COPY_NOTHING_WRITTEN, SOFT_COPY_RIGHT, false, false,
       PLATFORM_D3D_OK, false},
      {"plain into unlockable, refused", SOFT_COPY_REFUSED, SOFT_COPY_RIGHT, false, false,
       PLATFORM_D3DERR_INVALIDCALL, false},
      {"plain into lockable always arrives", SOFT_COPY_NOTHING_WRITTEN, SOFT_COPY_REFUSED, true,
       false, PLATFORM_D3D_OK, true},
      {"image into lockable, lost", SOFT_COPY_RIGHT, SOFT_COPY_NOTHING_WRITTEN, true, true,
       PLATFORM_D3D_OK, false},
      {"image into unlockable, refused", SOFT_COPY_RIGHT, SOFT_COPY_REFUSED, false, true,
       PLATFORM_D3DERR_INVALIDCALL, false},
  };
  const Rect row{0, 1, 6, 2};
  const Point to{0, 2};
  const size_t rowBytes = 6 * 4;
  for (const Case& c : cases) {
    PlatformSurface* source = SoftSurfaceCreate(kX8R8G8B8, 6, 4);
    PlatformSurface* multisampled = SoftSurfaceCreate(kX8R8G8B8, 6, 4);
    SoftSurfaceSetKind(source, c.fromImage ? PLATFORM_POOL_SYSTEMMEM : PLATFORM_POOL_DEFAULT, 0,
                       true);
    SoftSurfaceSetKind(multisampled, PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, false);
    SoftSurfaceSetMultisample(multisampled, 4, c.destinationMadeLockable, false);
    FillBytes(source, 1);
    FillBytes(multisampled, 2);
    const std::vector<uint8_t> before(multisampled->bits,
                                      multisampled->bits + SoftSurfaceByteSize(multisampled));
    PlatformDevice device{};
    device.plainIntoMultisampled = c.plainInto;
    device.systemMemoryIntoMultisampled = c.systemMemoryInto;
    EXPECT_EQ(DeviceCopyRect(&device, source, &row, multisampled, &to), c.status) << c.what;
    const bool arrived =
        std::memcmp(SoftSurfaceRow(multisampled, 2), SoftSurfaceRow(source, 1), rowBytes) == 0;
    EXPECT_EQ(arrived, c.arrives) << c.what;
    if (!c.arrives) {
      EXPECT_EQ(std::memcmp(multisampled->bits, before.data(), before.size()), 0) << c.what;
    }
    SurfaceDesc desc{};
    SurfaceGetDesc(multisampled, &desc);
    EXPECT_EQ(desc.multiSampleType, 4u) << c.what;
    EXPECT_EQ(device.copiesOutOfMultisampled, 0u) << c.what;
    SoftSurfaceDestroy(source);
    SoftSurfaceDestroy(multisampled);
  }

  // Between multisampled surfaces: one type only, within one only unless
  // refused; a row out of one counts, into system memory it blackens the
  // rest there when switched so, a whole copy is a resolve that does not.
  PlatformSurface* four = SoftSurfaceCreate(kX8R8G8B8, 6, 4);
  PlatformSurface* otherFour = SoftSurfaceCreate(kX8R8G8B8, 6, 4);
  PlatformSurface* two = SoftSurfaceCreate(kX8R8G8B8, 6, 4);
  PlatformSurface* image = SoftSurfaceCreate(kX8R8G8B8, 6, 4);
  for (PlatformSurface* s : {four, otherFour, two}) {
    SoftSurfaceSetKind(s, PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, false);
  }
  SoftSurfaceSetKind(image, PLATFORM_POOL_SYSTEMMEM, 0, true);
  SoftSurfaceSetMultisample(four, 4, false, false);
  SoftSurfaceSetMultisample(otherFour, 4, false, false);
  SoftSurfaceSetMultisample(two, 2, false, false);
  PlatformDevice device{};
  device.refuseCopiesWithinMultisampled = true;
  device.multisampledReadbackOverwritesDestination = true;
  FillBytes(four, 3);
  EXPECT_EQ(DeviceCopyRect(&device, four, &row, otherFour, &to), PLATFORM_D3D_OK);
  EXPECT_EQ(std::memcmp(SoftSurfaceRow(otherFour, 2), SoftSurfaceRow(four, 1), rowBytes), 0);
  EXPECT_EQ(DeviceCopyRect(&device, four, &row, two, &to), PLATFORM_D3DERR_INVALIDCALL);
  EXPECT_EQ(DeviceCopyRect(&device, four, &row, four, &to), PLATFORM_D3DERR_INVALIDCALL);
  FillBytes(image, 4);
  EXPECT_EQ(DeviceCopyRect(&device, four, &row, image, &to), PLATFORM_D3D_OK);
  EXPECT_EQ(std::memcmp(SoftSurfaceRow(image, 2), SoftSurfaceRow(four, 1), rowBytes), 0);
  EXPECT_EQ(SoftSurfaceRow(image, 0)[0], 0);
  FillBytes(image, 4);
  EXPECT_EQ(DeviceCopySurface(&device, four, image), PLATFORM_D3D_OK);
  EXPECT_EQ(std::memcmp(image->bits, four->bits, SoftSurfaceByteSize(image)), 0);
  EXPECT_EQ(device.multisampledResolves, 2u);
  EXPECT_EQ(device.multisampledRowCopies, 2u);
  EXPECT_EQ(device.copiesOutOfMultisampled, 3u);
  for (PlatformSurface* s : {four, otherFour, two, image}) SoftSurfaceDestroy(s);
}

// A multisampled surface whose lock writes partly reads right under the lock
// but keeps only one pixel in four of what was written; the device makes
// lockable multisampled targets of the types it offers, and no others.
TEST(SoftDeviceCopy, MultisampledLocksAndTargets) {
  PlatformSurface* surface = SoftSurfaceCreate(kX8R8G8B8, 9, 3);
  SoftSurfaceSetMultisample(surface, 4, true, true);
  FillBytes(surface, 5);
  const std::vector<uint8_t> before(surface->bits, surface->bits + SoftSurfaceByteSize(surface));
  LockedRect locked{};
  ASSERT_EQ(SurfaceLock(surface, &locked), PLATFORM_D3D_OK);
  auto* bits = static_cast<uint8_t*>(locked.bits);
  EXPECT_EQ(std::memcmp(bits, before.data(), before.size()), 0);
  std::memset(bits, 0, before.size());
  ASSERT_EQ(SurfaceUnlock(surface), PLATFORM_D3D_OK);
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 9; ++x) {
      const uint8_t* pixel = SoftSurfaceRow(surface, y) + x * 4;
      const uint8_t* was = before.data() + size_t(surface->pitch) * y + x * 4;
      EXPECT_EQ(pixel[0], x % 4 == 0 ? 0 : was[0]) << x << "," << y;
    }
  }
  SoftSurfaceDestroy(surface);

  PlatformDevice device{};
  device.multisampleTypesOffered = 1u << 4;
  PlatformSurface* target = nullptr;
  EXPECT_EQ(DeviceCreateTemporaryMultisampledTarget(&device, kX8R8G8B8, 4, 2, 2, &target),
            PLATFORM_D3DERR_INVALIDCALL);
  EXPECT_EQ(target, nullptr);
  ASSERT_EQ(DeviceCreateTemporaryMultisampledTarget(&device, kX8R8G8B8, 4, 2, 4, &target),
            PLATFORM_D3D_OK);
  SurfaceDesc desc{};
  SurfaceGetDesc(target, &desc);
  EXPECT_EQ(desc.multiSampleType, 4u);
  EXPECT_EQ(desc.pool, PLATFORM_POOL_DEFAULT);
  EXPECT_TRUE(target->madeLockable);
  EXPECT_EQ(device.temporarySurfacesAlive, 1u);
  TemporarySurfaceRelease(target);
  EXPECT_EQ(device.temporarySurfacesAlive, 0u);
  EXPECT_EQ(device.temporaryMultisampledTargetsCreated, 1u);
}

}  // namespace
