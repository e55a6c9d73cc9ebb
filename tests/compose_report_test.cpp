// What the composer reports of a frame: the way its rows took and the last
// runtime call refused, with the same answer, pixels and calls as
// ComposeOverUnder.
#include "compose/compose_report.h"

#include <gtest/gtest.h>

#include <string>

#include "compose/compose_over_under.h"
#include "platform/software/software_host.h"
#include "tests/support/emulated_runtimes.h"
#include "tests/support/test_surfaces.h"

namespace {

constexpr uint32_t kX8R8G8B8 = 22;
constexpr uint32_t kA8 = 28;
constexpr int32_t kInvalidCall = PLATFORM_D3DERR_INVALIDCALL;
// A status no switch of the software host answers with, to see it passed on.
constexpr int32_t kOutOfVideoMemory = static_cast<int32_t>(0x8876017Cu);

// What one eye is handed over as.
enum class Eye {
  kImage,
  kManaged,
  kLockableRenderTarget,
  kRenderTarget,
  kMultisampled,   // a multisampled render target, made not lockable
  kSideBySide,     // the second eye only: beside the first in its surface
  kSameRectangle,  // the second eye only: the first eye's own rectangle
};

bool OnFirstSurface(Eye eye) { return eye == Eye::kSideBySide || eye == Eye::kSameRectangle; }

void SetEye(PlatformSurface* surface, Eye eye, EmulatedRuntime runtime) {
  switch (eye) {
    case Eye::kImage:
      return SetSurfaceKind(surface, SoftSurfaceKind::kImage);
    case Eye::kManaged:
      return SetSurfaceKind(surface, SoftSurfaceKind::kManaged);
    case Eye::kLockableRenderTarget:
      return SetSurfaceKind(surface, SoftSurfaceKind::kLockableRenderTarget);
    case Eye::kRenderTarget:
      return SetSurfaceKind(surface, SoftSurfaceKind::kRenderTarget);
    case Eye::kMultisampled:
      return SetMultisampledKind(surface, MultisampledKind::kRenderTarget, runtime);
    case Eye::kSideBySide:
    case Eye::kSameRectangle:
      return;
  }
}

// What a case changes of the emulated device and surfaces.
using Tweak = void (*)(PlatformDevice* device, PlatformSurface* first, PlatformSurface* second);

void NoTweak(PlatformDevice*, PlatformSurface*, PlatformSurface*) {}

// The ways before the draw's, on a runtime that refuses every draw or
// reports no states.
void RefuseDraws(PlatformDevice* device, PlatformSurface*, PlatformSurface*) {
  device->refuseDraws = true;
}
void PureDevice(PlatformDevice* device, PlatformSurface*, PlatformSurface*) {
  device->pureDevice = true;
}

struct Case {
  const char* what;
  EmulatedRuntime runtime;
  Eye firstEye;  // never one of the second-eye-only kinds
  Eye secondEye;
  FrameSettings s;
  Tweak tweak;
  uint32_t format;
  int32_t answer;
  CompositionWay way;
  ComposeOperation failed;
  int32_t status;
};

// One frame of the case, 8 x 24 an eye, on surfaces of its own.
struct Frame {
  PlatformDevice device;
  PlatformSurface* first;
  PlatformSurface* second;
  Rect firstRect;
  Rect secondRect;
};

Frame MakeFrame(const Case& c) {
  const bool oneSurface = OnFirstSurface(c.secondEye);
  const uint32_t width = c.secondEye == Eye::kSideBySide ? 16 : 8;
  Frame f{EmulatedDevice(c.runtime), SoftSurfaceCreate(c.format, width, 24), nullptr,
          Rect{0, 0, 8, 24}, Rect{0, 0, 8, 24}};
  f.second = oneSurface ? f.first : SoftSurfaceCreate(c.format, 8, 24);
  if (c.secondEye == Eye::kSideBySide) f.secondRect = Rect{8, 0, 16, 24};
  SetEye(f.first, c.firstEye, c.runtime);
  if (!oneSurface) SetEye(f.second, c.secondEye, c.runtime);
  FillPattern(f.first, 3);
  if (!oneSurface) FillPattern(f.second, 7);
  c.tweak(&f.device, f.first, f.second);
  return f;
}

void DestroyFrame(Frame& f) {
  if (f.second != f.first) SoftSurfaceDestroy(f.second);
  SoftSurfaceDestroy(f.first);
}

// Composes the case with ComposeOverUnderReporting and with
// ComposeOverUnder on a twin frame: the answers, the first surface and the
// calls the device and surfaces saw must match; the report must be the
// case's.
void ExpectReport(const Case& c) {
  Frame reported = MakeFrame(c);
  Frame plain = MakeFrame(c);
  ComposeReport report{WAY_IN_PLACE, OPERATION_CLEAR, 1, 0, 0};
  const int32_t answer = ComposeOverUnderReporting(
      &reported.device, reported.first, &reported.firstRect, reported.second, &reported.secondRect,
      c.s.leftOnTop, c.s.top, c.s.middle, c.s.bottom, &report);
  const int32_t plainAnswer =
      ComposeOverUnder(&plain.device, plain.first, &plain.firstRect, plain.second,
                       &plain.secondRect, c.s.leftOnTop, c.s.top, c.s.middle, c.s.bottom);
  EXPECT_EQ(answer, c.answer) << c.what;
  EXPECT_EQ(answer, plainAnswer) << c.what;
  EXPECT_STREQ(CompositionWayToString(report.way), CompositionWayToString(c.way)) << c.what;
  EXPECT_STREQ(ComposeOperationToString(report.failedOperation), ComposeOperationToString(c.failed))
      << c.what;
  EXPECT_EQ(report.failedStatus, c.status) << c.what;
  EXPECT_TRUE(SameBytes(reported.first, Snapshot(plain.first))) << c.what;
  EXPECT_EQ(reported.device.copyCalls, plain.device.copyCalls) << c.what;
  EXPECT_EQ(reported.device.clearCalls, plain.device.clearCalls) << c.what;
  EXPECT_EQ(reported.device.temporarySurfacesCreated, plain.device.temporarySurfacesCreated)
      << c.what;
  EXPECT_EQ(reported.device.temporaryRenderTargetsCreated,
            plain.device.temporaryRenderTargetsCreated)
      << c.what;
  EXPECT_EQ(reported.device.renderTargetTexturesCreated, plain.device.renderTargetTexturesCreated)
      << c.what;
  EXPECT_EQ(reported.device.drawCalls, plain.device.drawCalls) << c.what;
  EXPECT_EQ(reported.first->lockCalls, plain.first->lockCalls) << c.what;
  EXPECT_EQ(reported.second->lockCalls, plain.second->lockCalls) << c.what;
  EXPECT_EQ(reported.device.temporarySurfacesAlive, 0u) << c.what;
  DestroyFrame(reported);
  DestroyFrame(plain);
}

constexpr FrameSettings kBands{1, 2, 2, 2};
constexpr FrameSettings kBandsOnly{1, 0, 0, 24};
constexpr EmulatedRuntime kLenient = EmulatedRuntime::kLenient;
constexpr EmulatedRuntime kStrict = EmulatedRuntime::kStrict;
constexpr EmulatedRuntime kVulkan = EmulatedRuntime::kVulkan;
constexpr EmulatedRuntime kOverDirect3D9 = EmulatedRuntime::kOverDirect3D9;

TEST(ComposeReport, EveryWayNamesItself) {
  const Case cases[] = {
      {"copies within the surface taken", kLenient, Eye::kLockableRenderTarget, Eye::kRenderTarget,
       kBands, NoTweak, kX8R8G8B8, RESULT_OK, WAY_IN_PLACE, OPERATION_NONE, 0},
      {"both eyes side by side, copies within the surface taken", kLenient,
       Eye::kLockableRenderTarget, Eye::kSideBySide, kBands, NoTweak, kX8R8G8B8, RESULT_OK,
       WAY_IN_PLACE, OPERATION_NONE, 0},
      {"lockable back buffer, copy within refused: on the device, not locked", kStrict,
       Eye::kLockableRenderTarget, Eye::kRenderTarget, kBands, NoTweak, kX8R8G8B8, RESULT_OK,
       WAY_DRAWN, OPERATION_COPY_RECTS, kInvalidCall},
      {"system memory, copy within refused", kOverDirect3D9, Eye::kImage, Eye::kImage, kBands,
       NoTweak, kX8R8G8B8, RESULT_OK, WAY_UNDER_LOCK, OPERATION_COPY_RECTS, kInvalidCall},
      {"managed, copy within refused", kVulkan, Eye::kManaged, Eye::kManaged, kBands, NoTweak,
       kX8R8G8B8, RESULT_OK, WAY_UNDER_LOCK, OPERATION_COPY_RECTS, kInvalidCall},
      {"one surface, the same rectangle twice: no copy within tried", kLenient,
       Eye::kLockableRenderTarget, Eye::kSameRectangle, kBands, NoTweak, kX8R8G8B8, RESULT_OK,
       WAY_DRAWN, OPERATION_NONE, 0},
      {"one image surface, the same rectangle twice", kLenient, Eye::kImage, Eye::kSameRectangle,
       kBands, NoTweak, kX8R8G8B8, RESULT_OK, WAY_UNDER_LOCK, OPERATION_NONE, 0},
      {"render target that does not lock", kStrict, Eye::kRenderTarget, Eye::kRenderTarget, kBands,
       NoTweak, kX8R8G8B8, RESULT_OK, WAY_DRAWN, OPERATION_COPY_RECTS, kInvalidCall},
      {"render target that does not lock, draws refused", kStrict, Eye::kRenderTarget,
       Eye::kRenderTarget, kBands, RefuseDraws, kX8R8G8B8, RESULT_OK, WAY_ON_DEVICE, OPERATION_DRAW,
       kInvalidCall},
      {"render target on a pure device", kOverDirect3D9, Eye::kRenderTarget, Eye::kRenderTarget,
       kBands, PureDevice, kX8R8G8B8, RESULT_OK, WAY_ON_DEVICE, OPERATION_COPY_RECTS, kInvalidCall},
      {"render target holding both eyes", kVulkan, Eye::kRenderTarget, Eye::kSideBySide, kBands,
       NoTweak, kX8R8G8B8, RESULT_OK, WAY_DRAWN, OPERATION_COPY_RECTS, kInvalidCall},
      {"system memory that does not lock", kStrict, Eye::kImage, Eye::kImage, kBands,
       [](PlatformDevice*, PlatformSurface* first, PlatformSurface*) {
         first->lockRefusal = kOutOfVideoMemory;
       },
       kX8R8G8B8, RESULT_OK, WAY_THROUGH_SYSTEM_MEMORY, OPERATION_LOCK_RECT, kOutOfVideoMemory},
      {"plain eye, multisampled second resolved, in place", kLenient, Eye::kLockableRenderTarget,
       Eye::kMultisampled, kBands, NoTweak, kX8R8G8B8, RESULT_OK, WAY_IN_PLACE, OPERATION_NONE, 0},
      {"plain eye, multisampled second resolved, on the device", kStrict,
       Eye::kLockableRenderTarget, Eye::kMultisampled, kBands, NoTweak, kX8R8G8B8, RESULT_OK,
       WAY_DRAWN, OPERATION_COPY_RECTS, kInvalidCall},
      {"multisampled pair, copies within taken", kLenient, Eye::kMultisampled, Eye::kMultisampled,
       kBands, NoTweak, kX8R8G8B8, RESULT_OK, WAY_MULTISAMPLED_IN_PLACE, OPERATION_NONE, 0},
      {"one multisampled surface holding both eyes, copies within taken", kLenient,
       Eye::kMultisampled, Eye::kSideBySide, kBands, NoTweak, kX8R8G8B8, RESULT_OK,
       WAY_MULTISAMPLED_IN_PLACE, OPERATION_NONE, 0},
      {"multisampled first, plain second, copies within taken", kLenient, Eye::kMultisampled,
       Eye::kRenderTarget, kBands, NoTweak, kX8R8G8B8, RESULT_OK, WAY_DRAWN, OPERATION_NONE, 0},
      {"multisampled first, plain second, copies within taken, draws refused", kLenient,
       Eye::kMultisampled, Eye::kRenderTarget, kBands, RefuseDraws, kX8R8G8B8, RESULT_OK,
       WAY_IN_PLACE_THEN_MULTISAMPLED_TARGET, OPERATION_DRAW, kInvalidCall},
      {"multisampled pair, copies within refused", kStrict, Eye::kMultisampled, Eye::kMultisampled,
       kBands, NoTweak, kX8R8G8B8, RESULT_OK, WAY_DRAWN, OPERATION_COPY_RECTS, kInvalidCall},
      {"multisampled pair, copies within and draws refused", kStrict, Eye::kMultisampled,
       Eye::kMultisampled, kBands, RefuseDraws, kX8R8G8B8, RESULT_OK,
       WAY_THROUGH_MULTISAMPLED_TARGET, OPERATION_DRAW, kInvalidCall},
      {"one multisampled surface holding both eyes, copies within refused", kVulkan,
       Eye::kMultisampled, Eye::kSideBySide, kBands, NoTweak, kX8R8G8B8, RESULT_OK, WAY_DRAWN,
       OPERATION_COPY_RECTS, kInvalidCall},
      {"multisampled first, managed second", kOverDirect3D9, Eye::kMultisampled, Eye::kManaged,
       kBands, NoTweak, kX8R8G8B8, RESULT_OK, WAY_DRAWN, OPERATION_NONE, 0},
      {"bands only", kStrict, Eye::kLockableRenderTarget, Eye::kLockableRenderTarget, kBandsOnly,
       NoTweak, kX8R8G8B8, RESULT_OK, WAY_BANDS_ONLY, OPERATION_NONE, 0},
      {"bands only on a render target: cleared, no lock tried", kStrict, Eye::kRenderTarget,
       Eye::kRenderTarget, kBandsOnly, NoTweak, kX8R8G8B8, RESULT_OK, WAY_BANDS_ONLY,
       OPERATION_NONE, 0},
      {"bands only in system memory that does not lock", kStrict, Eye::kImage, Eye::kImage,
       kBandsOnly,
       [](PlatformDevice*, PlatformSurface* first, PlatformSurface*) {
         first->lockRefusal = kInvalidCall;
       },
       kX8R8G8B8, RESULT_OK, WAY_BANDS_ONLY, OPERATION_LOCK_RECT, kInvalidCall},
      {"bands only, multisampled", kStrict, Eye::kMultisampled, Eye::kMultisampled, kBandsOnly,
       NoTweak, kX8R8G8B8, RESULT_OK, WAY_BANDS_ONLY, OPERATION_NONE, 0},
      {"rejected: bands taller than the frame", kLenient, Eye::kRenderTarget, Eye::kRenderTarget,
       FrameSettings{1, 10, 10, 10}, NoTweak, kX8R8G8B8, RESULT_REJECTED, WAY_NONE, OPERATION_NONE,
       0},
      {"rejected: surfaces of different formats", kLenient, Eye::kRenderTarget, Eye::kRenderTarget,
       kBands,
       [](PlatformDevice*, PlatformSurface*, PlatformSurface* second) { second->format = 21; },
       kX8R8G8B8, RESULT_REJECTED, WAY_NONE, OPERATION_NONE, 0},
  };
  for (const Case& c : cases) ExpectReport(c);
}

TEST(ComposeReport, TheLastRefusalOfTheFrameIsReportedWithItsStatus) {
  const Case cases[] = {
      {"refused render target and lock, through system memory", kStrict, Eye::kLockableRenderTarget,
       Eye::kImage, kBands,
       [](PlatformDevice* device, PlatformSurface* first, PlatformSurface*) {
         device->refuseTemporaryRenderTargets = true;
         first->lockRefusal = kOutOfVideoMemory;
       },
       kX8R8G8B8, RESULT_OK, WAY_THROUGH_SYSTEM_MEMORY, OPERATION_LOCK_RECT, kOutOfVideoMemory},
      {"refused read-only lock of a managed second eye", kLenient, Eye::kLockableRenderTarget,
       Eye::kManaged, kBands,
       [](PlatformDevice* device, PlatformSurface*, PlatformSurface* second) {
         device->refuseManagedToDefaultCopies = true;
         second->lockRefusal = kOutOfVideoMemory;
       },
       kX8R8G8B8, RESULT_BAD_CALL, WAY_IN_PLACE, OPERATION_LOCK_RECT_READ_ONLY, kOutOfVideoMemory},
      {"refused render target, a lock tried, then through system memory", kStrict,
       Eye::kRenderTarget, Eye::kRenderTarget, kBands,
       [](PlatformDevice* device, PlatformSurface*, PlatformSurface*) {
         device->refuseTemporaryRenderTargets = true;
       },
       kX8R8G8B8, RESULT_OK, WAY_THROUGH_SYSTEM_MEMORY, OPERATION_LOCK_RECT, kInvalidCall},
      {"no temporary of any kind", kStrict, Eye::kRenderTarget, Eye::kRenderTarget, kBands,
       [](PlatformDevice* device, PlatformSurface*, PlatformSurface*) {
         device->refuseTemporaryRenderTargets = true;
         device->refuseTemporarySurfaces = true;
       },
       kX8R8G8B8, RESULT_BAD_CALL, WAY_THROUGH_SYSTEM_MEMORY, OPERATION_CREATE_IMAGE_SURFACE,
       kInvalidCall},
      {"no multisampled target for the chunks", kStrict, Eye::kMultisampled, Eye::kMultisampled,
       kBands,
       [](PlatformDevice* device, PlatformSurface*, PlatformSurface*) {
         device->multisampleTypesOffered = 0;
         device->refuseDraws = true;
       },
       kX8R8G8B8, RESULT_BAD_CALL, WAY_THROUGH_MULTISAMPLED_TARGET,
       OPERATION_CREATE_MULTISAMPLED_TARGET, kInvalidCall},
      {"multisampled second eye not resolved: no way reached", kStrict, Eye::kLockableRenderTarget,
       Eye::kMultisampled, kBands,
       [](PlatformDevice* device, PlatformSurface*, PlatformSurface*) {
         device->refuseTemporaryRenderTargets = true;
       },
       kX8R8G8B8, RESULT_BAD_CALL, WAY_NONE, OPERATION_CREATE_RENDER_TARGET, kInvalidCall},
      {"second copy within the surface refused", kLenient, Eye::kRenderTarget, Eye::kRenderTarget,
       kBands,
       [](PlatformDevice* device, PlatformSurface*, PlatformSurface*) {
         device->refuseSameSurfaceCopyNumber = 2;
       },
       kX8R8G8B8, RESULT_BAD_CALL, WAY_IN_PLACE, OPERATION_COPY_RECTS, kInvalidCall},
      {"whole-surface readback refused", kStrict, Eye::kImage, Eye::kImage, kBands,
       [](PlatformDevice* device, PlatformSurface* first, PlatformSurface*) {
         first->lockRefusal = kInvalidCall;
         device->refuseCopyNumber = 2;  // after the refused copy within the surface
       },
       kX8R8G8B8, RESULT_BAD_CALL, WAY_THROUGH_SYSTEM_MEMORY, OPERATION_COPY_SURFACE, kInvalidCall},
      {"refused clear, bands copied from black", kStrict, Eye::kRenderTarget, Eye::kRenderTarget,
       kBands,
       [](PlatformDevice* device, PlatformSurface*, PlatformSurface*) {
         device->refuseClears = true;
       },
       kX8R8G8B8, RESULT_OK, WAY_ON_DEVICE, OPERATION_CLEAR, kInvalidCall},
      {"refused clear and no black surface", kStrict, Eye::kRenderTarget, Eye::kRenderTarget,
       kBands,
       [](PlatformDevice* device, PlatformSurface*, PlatformSurface*) {
         device->refuseClears = true;
         device->refuseTemporarySurfaces = true;
       },
       kX8R8G8B8, RESULT_LOCK_FAILED, WAY_ON_DEVICE, OPERATION_LOCK_RECT, kInvalidCall},
      {"refused clear of multisampled bands", kStrict, Eye::kMultisampled, Eye::kMultisampled,
       kBands,
       [](PlatformDevice* device, PlatformSurface*, PlatformSurface*) {
         device->refuseClears = true;
       },
       kX8R8G8B8, RESULT_OK, WAY_THROUGH_MULTISAMPLED_TARGET, OPERATION_CLEAR, kInvalidCall},
      {"band lock refused, copied from black", kLenient, Eye::kImage, Eye::kImage, kBands,
       [](PlatformDevice*, PlatformSurface* first, PlatformSurface*) {
         first->lockRefusal = kInvalidCall;
       },
       kX8R8G8B8, RESULT_OK, WAY_IN_PLACE, OPERATION_LOCK_RECT, kInvalidCall},
      {"a format the fill cannot paint", kLenient, Eye::kLockableRenderTarget,
       Eye::kLockableRenderTarget, kBands, NoTweak, kA8, RESULT_BAD_CALL, WAY_IN_PLACE,
       OPERATION_FILL_FORMAT, RESULT_BAD_CALL},
      {"a format the fill cannot paint, drawn", kStrict, Eye::kLockableRenderTarget,
       Eye::kLockableRenderTarget, kBands, NoTweak, kA8, RESULT_BAD_CALL, WAY_DRAWN,
       OPERATION_FILL_FORMAT, RESULT_BAD_CALL},
      {"a format the fill cannot paint, under the lock", kStrict, Eye::kImage, Eye::kImage, kBands,
       NoTweak, kA8, RESULT_BAD_CALL, WAY_UNDER_LOCK, OPERATION_FILL_FORMAT, RESULT_BAD_CALL},
  };
  for (const Case& c : cases) ExpectReport(c);
}

TEST(ComposeReport, WordsAreStableAndUnknownValuesNamedSo) {
  EXPECT_STREQ(CompositionWayToString(WAY_THROUGH_SYSTEM_MEMORY), "through-system-memory");
  EXPECT_STREQ(CompositionWayToString(static_cast<CompositionWay>(99)), "unknown");
  EXPECT_STREQ(ComposeOperationToString(OPERATION_COPY_SURFACE), "CopyRects-whole");
  EXPECT_STREQ(ComposeOperationToString(static_cast<ComposeOperation>(99)), "unknown");
}

}  // namespace
