// The software host must behave as the Direct3D 8 runtime and advapi32 do in
// everything the plug-in relies on, or the other tests prove nothing.
#include "platform/software/software_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/test_surfaces.h"

namespace {

constexpr uint32_t kX8R8G8B8 = 22;
constexpr uint32_t kR5G6B5 = 23;

TEST(SoftwareDevice, CopiesExactlyTheRectangleToThePoint) {
  // The pitch of 40 leaves 8 padding bytes after each row's 8 * 4 = 32 pixel bytes, so a copy that
  // stepped by width instead of pitch would land in the wrong place.
  PlatformSurface* source = SoftSurfaceCreate(kX8R8G8B8, 8, 6, 40);
  PlatformSurface* destination = SoftSurfaceCreate(kX8R8G8B8, 8, 6, 40);
  FillPattern(source, 1);
  FillPattern(destination, 2);
  SurfaceImage before = Snapshot(destination);
  PlatformDevice device{};
  const Rect rect{2, 1, 5, 3};
  const Point point{4, 3};
  ASSERT_EQ(DeviceCopyRect(&device, source, &rect, destination, &point), PLATFORM_D3D_OK);
  for (uint32_t y = 0; y < 2; ++y) {
    // The expected image is patched by hand: three 4-byte pixels from column 2 of source row 1 + y
    // go to column 4 of row 3 + y. For y = 0 that is byte 40 * 3 + 16 = 136. Everything else keeps
    // its bytes from before the copy.
    std::memcpy(before.bytes.data() + 40 * (3 + y) + 4 * 4, SoftSurfaceRow(source, 1 + y) + 2 * 4,
                3 * 4);
  }
  EXPECT_TRUE(SameBytes(destination, before));
  SoftSurfaceDestroy(source);
  SoftSurfaceDestroy(destination);
}

TEST(SoftwareDevice, CopiesRowsWithinOneSurface) {
  PlatformSurface* surface = SoftSurfaceCreate(kX8R8G8B8, 4, 4);
  FillPattern(surface, 3);
  SurfaceImage expected = Snapshot(surface);
  // Rows 2 and 3 (bytes 32 to 63) move to rows 1 and 2 (bytes 16 to 47). Row 2 is both read and
  // written, so this has to be memmove. The 16 assumes that a surface created without a pitch
  // packs its rows: 4 pixels * 4 bytes.
  std::memmove(expected.bytes.data() + 16 * 1, expected.bytes.data() + 16 * 2, 32);
  PlatformDevice device{};
  const Rect rows{0, 2, 4, 4};
  const Point up{0, 1};
  ASSERT_EQ(DeviceCopyRect(&device, surface, &rows, surface, &up), PLATFORM_D3D_OK);
  EXPECT_TRUE(SameBytes(surface, expected));
  SoftSurfaceDestroy(surface);
}

TEST(SoftwareDevice, RefusesBadCopiesAndCopiesNothing) {
  struct Case {
    const char* what;
    Rect rect;
    Point point;
    uint32_t destinationFormat;
  };
  // The surfaces are 8 by 6, and right and bottom are exclusive, so a right of 9 is one column too
  // far, and two rows placed at y = 5 would need a row 6. The far point catches bounds checks done
  // in 32 bits: 0x7FFFFFFF plus the width 2 does not fit an int32_t.
  const Case cases[] = {
      {"empty", {2, 2, 2, 3}, {0, 0}, kX8R8G8B8},
      {"inverted", {3, 2, 1, 3}, {0, 0}, kX8R8G8B8},
      {"left of the source", {-1, 0, 2, 1}, {0, 0}, kX8R8G8B8},
      {"past the source's right", {7, 0, 9, 1}, {0, 0}, kX8R8G8B8},
      {"past the source's bottom", {0, 5, 2, 7}, {0, 0}, kX8R8G8B8},
      {"above the destination", {0, 0, 2, 1}, {0, -1}, kX8R8G8B8},
      {"past the destination's right", {0, 0, 2, 1}, {7, 0}, kX8R8G8B8},
      {"past the destination's bottom", {0, 0, 2, 2}, {0, 5}, kX8R8G8B8},
      {"point far out", {0, 0, 2, 1}, {0x7FFFFFFF, 0x7FFFFFFF}, kX8R8G8B8},
      {"formats differ", {0, 0, 2, 1}, {0, 0}, kR5G6B5},
  };
  for (const Case& c : cases) {
    // Surfaces and device are made anew for each case, so the refusal count below is exactly 1 and
    // no case sees what another left.
    PlatformSurface* source = SoftSurfaceCreate(kX8R8G8B8, 8, 6);
    PlatformSurface* destination = SoftSurfaceCreate(c.destinationFormat, 8, 6);
    FillPattern(source, 4);
    FillPattern(destination, 5);
    const SurfaceImage before = Snapshot(destination);
    PlatformDevice device{};
    EXPECT_EQ(DeviceCopyRect(&device, source, &c.rect, destination, &c.point),
              PLATFORM_D3DERR_INVALIDCALL)
        << c.what;
    EXPECT_TRUE(SameBytes(destination, before)) << c.what;
    EXPECT_EQ(device.refusedCopies, 1u) << c.what;
    SoftSurfaceDestroy(source);
    SoftSurfaceDestroy(destination);
  }
}

TEST(SoftwareSurface, LockCanBeRefusedAndIsCounted) {
  PlatformSurface* surface = SoftSurfaceCreate(kX8R8G8B8, 4, 4, 32);
  LockedRect locked{};
  ASSERT_EQ(SurfaceLock(surface, &locked), PLATFORM_D3D_OK);
  EXPECT_EQ(locked.pitch, 32);
  EXPECT_EQ(locked.bits, surface->bits);
  // A second lock without an unlock fails, yet it still counts as a call.
  EXPECT_NE(SurfaceLock(surface, &locked), PLATFORM_D3D_OK) << "already locked";
  EXPECT_EQ(SurfaceUnlock(surface), PLATFORM_D3D_OK);
  // This status is handed back by each lock until the field is set to 0 again.
  surface->lockRefusal = PLATFORM_D3DERR_INVALIDCALL;
  EXPECT_EQ(SurfaceLock(surface, &locked), PLATFORM_D3DERR_INVALIDCALL);
  // Three calls: the one that succeeded, the one on a locked surface and the refused one. Only the
  // first needed an unlock.
  EXPECT_EQ(surface->lockCalls, 3u);
  EXPECT_EQ(surface->unlockCalls, 1u);
  // Only the k-th lock refused.
  surface->lockRefusal = 0;
  // The number counts all lock calls on this surface, failed ones included. Three have been made,
  // so 4 names the very next one and the fifth goes through.
  surface->refuseLockNumber = 4;
  EXPECT_EQ(SurfaceLock(surface, &locked), PLATFORM_D3DERR_INVALIDCALL);
  EXPECT_EQ(SurfaceLock(surface, &locked), PLATFORM_D3D_OK);
  EXPECT_EQ(SurfaceUnlock(surface), PLATFORM_D3D_OK);
  SoftSurfaceDestroy(surface);
}

TEST(SoftwareSurface, ALockWaitsOnlyForWhatTheDeviceWroteIntoItsMemory) {
  PlatformDevice device{};
  PlatformSurface* target = SoftSurfaceCreate(kX8R8G8B8, 4, 4);
  PlatformSurface* image = SoftSurfaceCreate(kX8R8G8B8, 4, 4);
  SoftSurfaceSetKind(target, PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, true);
  SoftSurfaceSetKind(image, PLATFORM_POOL_SYSTEMMEM, 0, true);
  LockedRect locked{};
  // An ASSERT inside a lambda leaves only the lambda, so a failed lock here is reported but the
  // test goes on.
  const auto lockAndUnlock = [&locked](PlatformSurface* surface) {
    ASSERT_EQ(SurfaceLock(surface, &locked), PLATFORM_D3D_OK);
    SurfaceUnlock(surface);
  };
  lockAndUnlock(target);  // nothing drawn yet
  EXPECT_EQ(device.lockWaits, 0u);
  // Drawn, copied into, cleared: each makes the next lock, and only that
  // one, wait; a refused lock waits for nothing.
  SoftSurfaceMarkDrawn(target, &device);
  lockAndUnlock(target);
  // The lock before this one used up the pending wait, so two locks after one drawing add a single
  // wait.
  lockAndUnlock(target);
  EXPECT_EQ(device.lockWaits, 1u);
  // This copy leaves a wait pending on the target. The refused lock must not use it up: the
  // reading lock further down is the one that takes it, making the count 2, and the clear after
  // that makes it 3.
  ASSERT_EQ(DeviceCopySurface(&device, image, target), PLATFORM_D3D_OK);
  target->lockRefusal = PLATFORM_D3DERR_INVALIDCALL;
  EXPECT_EQ(SurfaceLock(target, &locked), PLATFORM_D3DERR_INVALIDCALL);
  EXPECT_EQ(device.lockWaits, 1u);
  target->lockRefusal = 0;
  ASSERT_EQ(SurfaceLockForReading(target, &locked), PLATFORM_D3D_OK);
  SurfaceUnlock(target);
  const Rect rect{0, 0, 4, 4};
  ASSERT_EQ(DeviceClearRenderTargetRects(&device, target, &rect, 1), PLATFORM_D3D_OK);
  lockAndUnlock(target);
  EXPECT_EQ(device.lockWaits, 3u);
  // The surface keeps its own count, which equals the device's because no other surface has
  // waited.
  EXPECT_EQ(target->deviceWaits, 3u);
  // System memory is the processor's: what the device copies there is
  // there when the copy returns.
  ASSERT_EQ(DeviceCopySurface(&device, target, image), PLATFORM_D3D_OK);
  lockAndUnlock(image);
  EXPECT_EQ(image->deviceWaits, 0u);
  EXPECT_EQ(device.lockWaits, 3u);
  SoftSurfaceDestroy(target);
  SoftSurfaceDestroy(image);
}

TEST(SoftwareDevice, ClearsRectanglesOfARenderTargetOnlyAndSetsEverythingBack) {
  PlatformSurface* target = SoftSurfaceCreate(kX8R8G8B8, 6, 5, 6 * 4 + 8);
  PlatformSurface* image = SoftSurfaceCreate(kX8R8G8B8, 6, 5);
  SoftSurfaceSetKind(target, PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, false);
  std::memset(target->bits, 0x5A, SoftSurfaceByteSize(target));
  PlatformDevice device{};
  device.renderTarget = image;
  // The clear has to borrow the render target and viewport, so both start with values unlike what
  // it would set; otherwise a missing restore would not show.
  device.viewport = SoftViewport{1, 1, 2, 2, 0.5f, 1.0f};
  // The second rectangle runs past the surface: cleared up to its edge.
  const Rect rects[] = {{1, 0, 3, 1}, {4, 3, 9, 9}};
  ASSERT_EQ(DeviceClearRenderTargetRects(&device, target, rects, 2), PLATFORM_D3D_OK);
  for (uint32_t y = 0; y < 5; ++y) {
    // Pixels, then the pitch's padding (none after the last row: the guard page).
    for (uint32_t x = 0; x < (y < 4 ? 8u : 6u); ++x) {
      // The first rectangle covers columns 1 and 2 of row 0. The second, cut at the 6 by 5 edge,
      // covers columns 4 and 5 of rows 3 and 4. Columns 6 and 7 are padding and must keep 0x5A
      // even in row 3.
      const bool cleared = (y == 0 && x >= 1 && x < 3) || (y >= 3 && x >= 4 && x < 6);
      EXPECT_EQ(SoftSurfaceRow(target, y)[4 * x], cleared ? 0 : 0x5A) << x << ", " << y;
    }
  }
  EXPECT_EQ(device.renderTarget, image);
  EXPECT_EQ(device.viewport.x, 1u);
  EXPECT_EQ(device.viewport.minZ, 0.5f);

  // Refused, painting nothing: a surface that is no render target, one held
  // locked, and every clear while the switch is on.
  std::memset(target->bits, 0x5A, SoftSurfaceByteSize(target));
  EXPECT_NE(DeviceClearRenderTargetRects(&device, image, rects, 1), PLATFORM_D3D_OK);
  // The flag is set directly and taken back before the next check, so that there only the switch
  // can cause the refusal.
  target->locked = true;
  EXPECT_NE(DeviceClearRenderTargetRects(&device, target, rects, 1), PLATFORM_D3D_OK);
  target->locked = false;
  device.refuseClears = true;
  EXPECT_NE(DeviceClearRenderTargetRects(&device, target, rects, 1), PLATFORM_D3D_OK);
  // Byte 4 of row 0 is pixel 1, the first one the rectangle would have cleared.
  EXPECT_EQ(SoftSurfaceRow(target, 0)[4], 0x5A);
  // Refused clears count too: one that painted and three that did not.
  EXPECT_EQ(device.clearCalls, 4u);
  SoftSurfaceDestroy(target);
  SoftSurfaceDestroy(image);
}

TEST(SoftwareSurface, RefusesSizesItCannotHold) {
  EXPECT_EQ(SoftSurfaceCreate(kX8R8G8B8, 0, 4), nullptr);
  EXPECT_EQ(SoftSurfaceCreate(kX8R8G8B8, 4, 0), nullptr);
  // Four pixels of 4 bytes need a pitch of at least 16, so 15 is one byte short.
  EXPECT_EQ(SoftSurfaceCreate(kX8R8G8B8, 4, 4, 15), nullptr);
  EXPECT_EQ(SoftSurfaceCreate(999, 4, 4), nullptr);
}

TEST(SoftwareSurface, EndsAtAnInaccessiblePage) {
  PlatformSurface* surface = SoftSurfaceCreate(kX8R8G8B8, 5, 3);
  // The 60 bytes of pixels are far less than a page, so they must sit at the end of one for an
  // overrun of a single byte to fault.
  uint8_t* end = surface->bits + SoftSurfaceByteSize(surface);
  end[-1] = 7;  // the last byte is writable
  // The death test runs the write in a child process, so the fault ends only the child and the
  // surface can still be destroyed here.
  EXPECT_DEATH(end[0] = 1, "");
  SoftSurfaceDestroy(surface);
}

constexpr const char* kKey = "SOFTWARE\\Test\\Enum";

// What one enumeration call gave back. The two sizes go in as buffer capacities and come out as
// whatever the call stored there.
struct Enumerated {
  int32_t status;
  std::string name;
  uint32_t nameSize;
  uint32_t type;
  uint32_t dataSize;
  uint8_t first;
};

// The capacities are passed on unchecked, so they must not exceed the 128 and 512 bytes of the
// local buffers. Both buffers start zeroed, so name and first are readable even when the call
// writes nothing.
Enumerated EnumAt(PlatformKey* key, uint32_t index, uint32_t nameCapacity, uint32_t dataCapacity) {
  char name[128] = {};
  uint8_t data[512] = {};
  Enumerated out{};
  out.nameSize = nameCapacity;
  out.dataSize = dataCapacity;
  out.status = RegistryEnumValue(key, index, name, &out.nameSize, &out.type, data, &out.dataSize);
  out.name = name;
  out.first = data[0];
  return out;
}

TEST(SoftwareRegistry, EnumeratesInInsertionOrderWithTheBufferRules) {
  // The registry outlives a single test, and the indexes below count from 0, so it has to start
  // empty.
  SoftRegistryClear();
  const std::string name79(79, 'n');
  const std::string name80(80, 'm');
  const uint8_t big[300] = {9};
  SoftRegistrySetDword(kKey, "Zeta", 1);
  SoftRegistrySetValue(kKey, name79.c_str(), PLATFORM_REG_BINARY, "\x05", 1);
  SoftRegistrySetValue(kKey, name80.c_str(), PLATFORM_REG_DWORD, "\x06\0\0\0", 4);
  SoftRegistrySetValue(kKey, "Big", PLATFORM_REG_BINARY, big, sizeof big);
  SoftRegistrySetDword(kKey, "alpha", 2);
  SoftRegistrySetDword(kKey, "ZETA", 3);  // replaces Zeta in place, name kept

  PlatformKey* key = nullptr;
  // The path differs from kKey in letter case on purpose: key names match regardless of case.
  ASSERT_EQ(RegistryOpenKey(RegistryLocalMachine(), "software\\test\\ENUM", &key),
            PLATFORM_ERROR_SUCCESS);
  // Index 0 still holds Zeta, now with the data 3 set under the name ZETA. The capacity of 80
  // includes the terminator, but the returned length of 4 does not.
  Enumerated e = EnumAt(key, 0, 80, 256);
  EXPECT_EQ(e.status, PLATFORM_ERROR_SUCCESS);
  EXPECT_EQ(e.name, "Zeta");
  EXPECT_EQ(e.nameSize, 4u);
  EXPECT_EQ(e.type, PLATFORM_REG_DWORD);
  EXPECT_EQ(e.dataSize, 4u);
  EXPECT_EQ(e.first, 3);
  EXPECT_EQ(EnumAt(key, 1, 80, 256).status, PLATFORM_ERROR_SUCCESS) << "79 + terminator fits";
  EXPECT_EQ(EnumAt(key, 2, 80, 256).status, PLATFORM_ERROR_MORE_DATA) << "80 + terminator";
  EXPECT_EQ(EnumAt(key, 2, 81, 256).status, PLATFORM_ERROR_SUCCESS);
  e = EnumAt(key, 3, 80, 256);
  EXPECT_EQ(e.status, PLATFORM_ERROR_MORE_DATA) << "300 data bytes";
  // When the data does not fit in 256 bytes, the size comes back as the 300 needed, so a caller
  // can retry with a larger buffer.
  EXPECT_EQ(e.dataSize, 300u);
  EXPECT_EQ(EnumAt(key, 4, 80, 256).name, "alpha");
  // Six values were set but one replaced another, so the indexes end at 4.
  EXPECT_EQ(EnumAt(key, 5, 80, 256).status, PLATFORM_ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(SoftRegistryOpenKeyCount(), 1u);
  RegistryCloseKey(key);
  EXPECT_EQ(SoftRegistryOpenKeyCount(), 0u);

  EXPECT_TRUE(SoftRegistryDeleteKey(kKey));
  EXPECT_EQ(RegistryOpenKey(RegistryLocalMachine(), kKey, &key), PLATFORM_ERROR_FILE_NOT_FOUND);
  // The variable still held the closed key, so a failed open must overwrite it with null.
  EXPECT_EQ(key, nullptr);
}

}  // namespace
