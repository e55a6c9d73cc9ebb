// Frames on multisampled surfaces on every emulated runtime: right, with
// each multisampled surface read by one whole copy and never written under
// a lock, every temporary released, and a way out that changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/compose_over_under.h"
#include "platform/software/software_host.h"
#include "tests/support/emulated_runtimes.h"
#include "tests/support/reference_frame.h"
#include "tests/support/test_surfaces.h"

namespace {

constexpr uint32_t kX8R8G8B8 = 22;

// The first eye's kind, and the second's: multisampled, or one of the plain
// kinds.
struct Eye {
  bool multisampled;
  MultisampledKind multisampledKind;
  SoftSurfaceKind plainKind;
};

Eye Multisampled(MultisampledKind kind) { return Eye{true, kind, SoftSurfaceKind::kImage}; }
Eye Plain(SoftSurfaceKind kind) { return Eye{false, MultisampledKind::kRenderTarget, kind}; }

std::string EyeName(const Eye& eye) {
  return eye.multisampled ? MultisampledKindName(eye.multisampledKind)
                          : SoftSurfaceKindName(eye.plainKind);
}

void SetEye(PlatformSurface* surface, const Eye& eye, EmulatedRuntime runtime) {
  if (eye.multisampled) {
    SetMultisampledKind(surface, eye.multisampledKind, runtime);
  } else {
    SetSurfaceKind(surface, eye.plainKind);
  }
}

// Every pair with a multisampled eye: each multisampled kind first with a
// multisampled render target second, a multisampled render target with each
// plain kind either way round.
std::vector<std::pair<Eye, Eye>> PairsWithAMultisampledEye() {
  std::vector<std::pair<Eye, Eye>> pairs;
  for (MultisampledKind kind : kMultisampledKinds) {
    pairs.push_back({Multisampled(kind), Multisampled(MultisampledKind::kRenderTarget)});
  }
  for (SoftSurfaceKind kind : kSoftSurfaceKinds) {
    pairs.push_back({Multisampled(MultisampledKind::kRenderTarget), Plain(kind)});
    pairs.push_back({Plain(kind), Multisampled(MultisampledKind::kBackBuffer)});
  }
  return pairs;
}

Rect Whole(const PlatformSurface* s) { return Rect{0, 0, int32_t(s->width), int32_t(s->height)}; }

// Where the eyes are: two surfaces, whole or at different offsets inside
// larger ones, or one surface as both eyes, side by side or the same
// rectangle twice.
enum class Layout { kWhole, kInset, kSideBySide, kSameRectangle };

struct Geometry {
  PlatformSurface* first;
  PlatformSurface* second;  // `first` for the layouts on one surface
  Rect firstRect;
  Rect secondRect;
};

Geometry MakeGeometry(Layout layout, uint32_t width, uint32_t height) {
  const int32_t w = int32_t(width);
  const int32_t h = int32_t(height);
  switch (layout) {
    case Layout::kWhole:
      return {SoftSurfaceCreate(kX8R8G8B8, width, height, int32_t(width * 4 + 8)),
              SoftSurfaceCreate(kX8R8G8B8, width, height), Rect{0, 0, w, h}, Rect{0, 0, w, h}};
    case Layout::kInset:
      return {SoftSurfaceCreate(kX8R8G8B8, width + 5, height + 4),
              SoftSurfaceCreate(kX8R8G8B8, width + 3, height + 6), Rect{2, 1, w + 2, h + 1},
              Rect{3, 5, w + 3, h + 5}};
    case Layout::kSideBySide: {
      PlatformSurface* both = SoftSurfaceCreate(kX8R8G8B8, 2 * width, height);
      return {both, both, Rect{0, 0, w, h}, Rect{w, 0, 2 * w, h}};
    }
    case Layout::kSameRectangle: {
      PlatformSurface* both = SoftSurfaceCreate(kX8R8G8B8, width, height);
      return {both, both, Rect{0, 0, w, h}, Rect{0, 0, w, h}};
    }
  }
  return {};
}

void DestroyGeometry(Geometry& g) {
  if (g.second != g.first) SoftSurfaceDestroy(g.second);
  SoftSurfaceDestroy(g.first);
}

std::vector<FrameSettings> SettingsFor(uint32_t height) {
  std::vector<FrameSettings> all;
  for (uint32_t leftOnTop : {0u, 1u}) {
    all.push_back({leftOnTop, 0, 0, 0});
    if (height >= 4) all.push_back({leftOnTop, height / 10 + 1, height / 5 + 1, height / 10 + 1});
  }
  all.push_back({1, 0, 0, height});  // bands only
  return all;
}

// Composes one frame and checks it against the out-of-place model, with the
// device's counts of what it did: each multisampled surface read by one
// resolve at most, no row copied out of one, none locked, nothing left alive,
// and, both eyes just drawn by the device, no lock waiting for it.
void ExpectRightFrame(EmulatedRuntime runtime, const Eye& firstEye, const Eye& secondEye,
                      Layout layout, uint32_t width, uint32_t height, const FrameSettings& s,
                      const std::string& label) {
  Geometry g = MakeGeometry(layout, width, height);
  const bool oneSurface = g.second == g.first;
  PlatformDevice device = EmulatedDevice(runtime);
  SetEye(g.first, firstEye, runtime);
  if (!oneSurface) SetEye(g.second, secondEye, runtime);
  FillPattern(g.first, height + s.top);
  if (!oneSurface) FillPattern(g.second, height * 3 + s.bottom + 1);
  SoftSurfaceMarkDrawn(g.first, &device);
  SoftSurfaceMarkDrawn(g.second, &device);
  const SurfaceImage first = Snapshot(g.first);
  const SurfaceImage second = Snapshot(g.second);

  ASSERT_EQ(ComposeOverUnder(&device, g.first, &g.firstRect, g.second, &g.secondRect, s.leftOnTop,
                             s.top, s.middle, s.bottom),
            RESULT_OK)
      << label;
  const SurfaceImage expected =
      ReferenceOverUnder(first, g.firstRect, second, g.secondRect, s, true);
  EXPECT_EQ(FirstDifferentRow(g.first, expected), -1) << label;
  if (!oneSurface) {
    EXPECT_TRUE(SameBytes(g.second, second)) << label;
  }
  EXPECT_EQ(device.temporarySurfacesAlive, 0u) << label;
  EXPECT_EQ(device.lockWaits, 0u) << label;
  // One resolve of each multisampled surface at most. Where the runtime
  // takes copies within a multisampled surface, rows move between
  // multisampled surfaces one a copy, which costs little there; elsewhere
  // a multisampled first surface is written by one copy a chunk out of a
  // multisampled target: one an image for a small frame, and far fewer than
  // one a row for any.
  // A drawn frame on a multisampled first surface first learns, once for
  // the device, whether its draws reach every sample: one small resolve.
  const uint32_t multisampledSurfaces =
      oneSurface ? 1u : uint32_t{firstEye.multisampled} + uint32_t{secondEye.multisampled};
  const uint32_t drawCheck = firstEye.multisampled && device.drawCalls != 0 ? 1u : 0u;
  EXPECT_LE(device.multisampledResolves, multisampledSurfaces + drawCheck) << label;
  if (runtime != EmulatedRuntime::kLenient) {
    const uint32_t frameMebibytes = uint32_t(uint64_t{width} * height * 4 >> 20);
    const uint32_t chunks = firstEye.multisampled ? 2u + 2u * frameMebibytes : 0u;
    EXPECT_LE(device.copiesOutOfMultisampled, device.multisampledResolves + chunks) << label;
  }
  // Never locked, so never written under a lock.
  if (firstEye.multisampled) {
    EXPECT_EQ(g.first->lockCalls, 0u) << label;
  }
  if (secondEye.multisampled) {
    EXPECT_EQ(g.second->lockCalls, 0u) << label;
  }
  DestroyGeometry(g);
}

TEST(ComposeMultisampled, EveryPairWithAMultisampledEyeIsRightOnEveryRuntime) {
  for (EmulatedRuntime runtime : kEmulatedRuntimes) {
    for (const auto& [firstEye, secondEye] : PairsWithAMultisampledEye()) {
      for (Layout layout : {Layout::kWhole, Layout::kInset}) {
        for (uint32_t height : {1u, 2u, 7u, 37u, 200u}) {
          for (const FrameSettings& s : SettingsFor(height)) {
            const std::string label =
                EmulatedRuntimeName(runtime) + ", " + EyeName(firstEye) + " + " +
                EyeName(secondEye) + ", layout " + std::to_string(int(layout)) +
                ", H=" + std::to_string(height) + " F=" + std::to_string(s.leftOnTop) +
                " T=" + std::to_string(s.top) + " M=" + std::to_string(s.middle) +
                " B=" + std::to_string(s.bottom);
            ExpectRightFrame(runtime, firstEye, secondEye, layout, 5, height, s, label);
          }
        }
      }
    }
  }
}

TEST(ComposeMultisampled, OneMultisampledSurfaceAsBothEyesIsRightOnEveryRuntime) {
  for (EmulatedRuntime runtime : kEmulatedRuntimes) {
    for (MultisampledKind kind : kMultisampledKinds) {
      for (Layout layout : {Layout::kSideBySide, Layout::kSameRectangle}) {
        for (uint32_t height : {2u, 7u, 37u}) {
          for (const FrameSettings& s : SettingsFor(height)) {
            const std::string label =
                EmulatedRuntimeName(runtime) + ", " + MultisampledKindName(kind) + ", layout " +
                std::to_string(int(layout)) + ", H=" + std::to_string(height) +
                " T=" + std::to_string(s.top);
            ExpectRightFrame(runtime, Multisampled(kind), Multisampled(kind), layout, 5, height, s,
                             label);
          }
        }
      }
    }
  }
}

// Frames wide and tall enough to pass through several chunks an image, the
// last of them short: a chunk of a 4100-pixel frame holds 127 rows, and the
// images of 256 rows without bands have 128.
TEST(ComposeMultisampled, FramesOfSeveralChunksAreRightOnEveryRuntime) {
  const std::pair<Eye, Eye> pairs[] = {
      {Multisampled(MultisampledKind::kBackBuffer), Multisampled(MultisampledKind::kRenderTarget)},
      {Multisampled(MultisampledKind::kRenderTarget), Plain(SoftSurfaceKind::kRenderTarget)},
      {Multisampled(MultisampledKind::kRenderTarget), Plain(SoftSurfaceKind::kManaged)},
  };
  for (EmulatedRuntime runtime : kEmulatedRuntimes) {
    for (const auto& [firstEye, secondEye] : pairs) {
      for (Layout layout : {Layout::kInset}) {
        for (uint32_t height : {256u, 601u}) {
          for (const FrameSettings& s : {FrameSettings{0, 0, 0, 0}, FrameSettings{1, 3, 10, 2}}) {
            const std::string label =
                EmulatedRuntimeName(runtime) + ", " + EyeName(firstEye) + " + " +
                EyeName(secondEye) + ", layout " + std::to_string(int(layout)) +
                ", H=" + std::to_string(height) + " F=" + std::to_string(s.leftOnTop);
            ExpectRightFrame(runtime, firstEye, secondEye, layout, 4100, height, s, label);
          }
        }
      }
    }
    for (Layout layout : {Layout::kSideBySide, Layout::kSameRectangle}) {
      const Eye both = Multisampled(MultisampledKind::kRenderTarget);
      ExpectRightFrame(
          runtime, both, both, layout, 2100, 601, FrameSettings{0, 4, 4, 4},
          EmulatedRuntimeName(runtime) + ", one surface, layout " + std::to_string(int(layout)));
    }
  }
}

// At 1920x1080, on a runtime that refuses copies within one multisampled
// surface, each multisampled eye is read by one resolve, into one target for
// both, and the frame reaches the first surface through targets a quarter
// of it, two copies a chunk: four chunks. One that takes them moves the
// first eye in place, a row a copy, a multisampled second eye of the same
// type too, and clears the bands: no resolve, nothing made but the chunks a
// plain second eye passes through.
TEST(ComposeMultisampled, AFullFrameCostsAResolveAnEyeAndItsChunksOrNoResolveInPlace) {
  struct Case {
    const char* pair;
    bool secondMultisampled;
    uint32_t resolves;          // where copies within one surface are refused
    uint32_t plainTargets;      // plain render targets made there, the chunk's included
    uint32_t inPlaceChunks;     // chunk pairs made on the runtime that takes them
    uint32_t inPlaceCopyCalls;  // on the runtime that takes them
  };
  const uint32_t imageRows = 1080 - 40;
  const Case cases[] = {
      {"multisampled back buffer + multisampled render target", true, 2, 2, 0, imageRows},
      // The second eye's rows into the plain chunk, two copies each of its
      // two chunks.
      {"multisampled back buffer + plain render target", false, 1, 2, 1, imageRows + 4},
  };
  for (const Case& c : cases) {
    for (EmulatedRuntime runtime : kEmulatedRuntimes) {
      PlatformSurface* first = SoftSurfaceCreate(kX8R8G8B8, 1920, 1080);
      PlatformSurface* second = SoftSurfaceCreate(kX8R8G8B8, 1920, 1080);
      SetMultisampledKind(first, MultisampledKind::kBackBuffer, runtime);
      if (c.secondMultisampled) {
        SetMultisampledKind(second, MultisampledKind::kRenderTarget, runtime);
      } else {
        SetSurfaceKind(second, SoftSurfaceKind::kRenderTarget);
      }
      PlatformDevice device = EmulatedDevice(runtime);
      device.pureDevice = true;  // the ways a device that cannot draw the frame takes
      const Rect whole = Whole(first);
      ASSERT_EQ(ComposeOverUnder(&device, first, &whole, second, &whole, 1, 10, 20, 10), RESULT_OK);
      const std::string name = std::string(c.pair) + ", " + EmulatedRuntimeName(runtime);
      EXPECT_EQ(device.temporarySurfacesAlive, 0u) << name;
      EXPECT_EQ(device.temporarySurfacesCreated, 0u) << name;  // the bands are cleared
      EXPECT_EQ(device.clearCalls, 1u) << name;
      if (runtime == EmulatedRuntime::kLenient) {
        EXPECT_EQ(device.multisampledResolves, 0u) << name;
        EXPECT_EQ(device.temporaryRenderTargetsCreated, c.inPlaceChunks) << name;
        EXPECT_EQ(device.temporaryMultisampledTargetsCreated, c.inPlaceChunks) << name;
        EXPECT_EQ(device.copyCalls, c.inPlaceCopyCalls) << name;
      } else {
        EXPECT_EQ(device.multisampledResolves, c.resolves) << name;
        EXPECT_EQ(device.multisampledRowCopies, 0u) << name;
        EXPECT_EQ(device.temporaryRenderTargetsCreated, c.plainTargets) << name;
        EXPECT_EQ(device.temporaryMultisampledTargetsCreated, 1u) << name;
        // The first copy within the surface, refused; the resolves, the
        // image rows, and two copies each of four chunks.
        EXPECT_EQ(device.copyCalls, 1u + c.resolves + imageRows + 8u) << name;
      }
      SoftSurfaceDestroy(first);
      SoftSurfaceDestroy(second);
    }
  }
}

// Where no temporary can be made, the frame is refused with the first
// surface as it was, whichever temporary is missing. A runtime that takes
// copies within a multisampled surface needs temporaries only for the
// bands' black: without them the image rows are composed and the bands
// keep their rows.
TEST(ComposeMultisampled, WithoutItsTemporariesTheFrameFailsAndChangesNothing) {
  struct Case {
    const char* what;
    bool firstMultisampled;
    uint32_t typesOffered;
    bool refuseRenderTargets;
    bool refuseImageSurfaces;
    bool refuseClears;
    FrameSettings settings;
    int32_t inPlaceResult;  // on the runtime that takes copies within one surface
    int32_t result;         // on the others
  };
  const Case cases[] = {
      {"no target of the first surface's type",
       true,
       1u << 2,
       false,
       false,
       false,
       {1, 0, 0, 0},
       RESULT_OK,
       RESULT_BAD_CALL},
      {"no target of the first surface's type, bands",
       true,
       1u << 2,
       false,
       false,
       false,
       {1, 2, 2, 2},
       RESULT_OK,
       RESULT_BAD_CALL},
      {"no plain render target",
       true,
       1u << 4,
       true,
       false,
       false,
       {0, 0, 0, 0},
       RESULT_OK,
       RESULT_BAD_CALL},
      // The bands are cleared by the device.
      {"no black surface for the bands",
       true,
       1u << 4,
       false,
       true,
       false,
       {1, 2, 2, 2},
       RESULT_OK,
       RESULT_OK},
      // The image rows composed, the bands as they were.
      {"no black surface for the bands, and the clear refused",
       true,
       1u << 4,
       false,
       true,
       true,
       {1, 2, 2, 2},
       RESULT_LOCK_FAILED,
       RESULT_LOCK_FAILED},
      {"no plain render target for the second eye",
       false,
       1u << 4,
       true,
       false,
       false,
       {1, 0, 0, 0},
       RESULT_BAD_CALL,
       RESULT_BAD_CALL},
  };
  for (const Case& c : cases) {
    for (EmulatedRuntime runtime : kEmulatedRuntimes) {
      const std::string label = std::string(c.what) + ", " + EmulatedRuntimeName(runtime);
      PlatformSurface* first = SoftSurfaceCreate(kX8R8G8B8, 6, 20);
      PlatformSurface* second = SoftSurfaceCreate(kX8R8G8B8, 6, 20);
      if (c.firstMultisampled) {
        SetMultisampledKind(first, MultisampledKind::kRenderTarget, runtime);
      } else {
        SetSurfaceKind(first, SoftSurfaceKind::kRenderTarget);
      }
      SetMultisampledKind(second, MultisampledKind::kRenderTarget, runtime);
      FillPattern(first, 5);
      FillPattern(second, 6);
      const SurfaceImage before = Snapshot(first);
      const SurfaceImage other = Snapshot(second);
      PlatformDevice device = EmulatedDevice(runtime);
      device.pureDevice = true;  // a drawn frame needs none of these temporaries
      device.multisampleTypesOffered = c.typesOffered;
      device.refuseTemporaryRenderTargets = c.refuseRenderTargets;
      device.refuseTemporarySurfaces = c.refuseImageSurfaces;
      device.refuseClears = c.refuseClears;
      const Rect whole = Whole(first);
      const FrameSettings& s = c.settings;
      const bool inPlace = runtime == EmulatedRuntime::kLenient && c.firstMultisampled;
      const int32_t expected = inPlace ? c.inPlaceResult : c.result;
      EXPECT_EQ(ComposeOverUnder(&device, first, &whole, second, &whole, s.leftOnTop, s.top,
                                 s.middle, s.bottom),
                expected)
          << label;
      if (expected == RESULT_BAD_CALL) {
        EXPECT_TRUE(SameBytes(first, before)) << label;
      } else {
        const bool bandsPainted = expected == RESULT_OK;
        const SurfaceImage reference =
            ReferenceOverUnder(before, whole, other, whole, s, bandsPainted);
        EXPECT_EQ(FirstDifferentRow(first, reference), -1) << label;
      }
      EXPECT_EQ(device.temporarySurfacesAlive, 0u) << label;
      SoftSurfaceDestroy(first);
      SoftSurfaceDestroy(second);
    }
  }
}

// Where the runtime takes the first copy within a multisampled surface and
// refuses a later one, the frame is broken and the call fails; nothing made
// for it outlives the call.
TEST(ComposeMultisampled, ARefusalAfterAcceptedInPlaceCopiesFailsTheFrame) {
  PlatformSurface* first = SoftSurfaceCreate(kX8R8G8B8, 6, 20);
  PlatformSurface* second = SoftSurfaceCreate(kX8R8G8B8, 6, 20);
  SetMultisampledKind(first, MultisampledKind::kRenderTarget, EmulatedRuntime::kLenient);
  SetMultisampledKind(second, MultisampledKind::kRenderTarget, EmulatedRuntime::kLenient);
  PlatformDevice device = EmulatedDevice(EmulatedRuntime::kLenient);
  device.refuseSameSurfaceCopyNumber = 2;
  const Rect whole = Whole(first);
  EXPECT_EQ(ComposeOverUnder(&device, first, &whole, second, &whole, 1, 2, 2, 2), RESULT_BAD_CALL);
  EXPECT_EQ(device.sameSurfaceCopies, 2u);
  EXPECT_EQ(device.temporarySurfacesAlive, 0u);
  SoftSurfaceDestroy(first);
  SoftSurfaceDestroy(second);
}

}  // namespace
