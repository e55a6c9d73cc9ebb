// Frames drawn by the device: right over sizes, formats, bands, layouts and
// pairs of surfaces on every runtime that refuses copies within one
// surface, a handful of calls whatever the height, and the next way taken,
// with nothing written, wherever the device cannot draw the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "compose/compose_over_under.h"
#include "compose/compose_report.h"
#include "compose/row_map.h"
#include "platform/row_runs.h"
#include "platform/software/software_host.h"
#include "tests/support/emulated_runtimes.h"
#include "tests/support/reference_frame.h"
#include "tests/support/test_surfaces.h"

namespace {

constexpr uint32_t kX8R8G8B8 = 22;
constexpr uint32_t kA8R8G8B8 = 21;
constexpr uint32_t kR5G6B5 = 23;
constexpr uint32_t kR8G8B8 = 20;
constexpr uint32_t kP8 = 41;

constexpr EmulatedRuntime kRefusingRuntimes[] = {EmulatedRuntime::kStrict, EmulatedRuntime::kVulkan,
                                                 EmulatedRuntime::kOverDirect3D9};

// Where the second eye comes from.
enum class Second {
  kRenderTarget,  // a render target of its own
  kImage,         // system memory
  kTexture,       // a managed texture's level, sampled where it is
  kBeside,        // the right half of the first surface
  kSameRect,      // the first surface's own frame
};

const char* SecondName(Second second) {
  switch (second) {
    case Second::kRenderTarget:
      return "render target";
    case Second::kImage:
      return "image surface";
    case Second::kTexture:
      return "managed texture";
    case Second::kBeside:
      return "beside the frame";
    case Second::kSameRect:
      return "the frame itself";
  }
  return "?";
}

struct Frame {
  PlatformDevice device;
  PlatformSurface* first;
  PlatformSurface* second;
  Rect firstRect;
  Rect secondRect;
};

// A frame of `width` x `height` in `format`, with `inset` columns and rows
// around it (a host's PreDisplayRect rectangle), its first surface a render
// target that does not lock, or a multisampled one.
Frame MakeFrame(EmulatedRuntime runtime, uint32_t format, uint32_t width, uint32_t height,
                Second second, uint32_t inset, bool multisampled) {
  const bool beside = second == Second::kBeside;
  const uint32_t surfaceWidth = (beside ? 2 * width : width) + 2 * inset;
  Frame f{EmulatedDevice(runtime), SoftSurfaceCreate(format, surfaceWidth, height + 2 * inset),
          nullptr, Rect{}, Rect{}};
  const int32_t in = static_cast<int32_t>(inset);
  f.firstRect = Rect{in, in, in + int32_t(width), in + int32_t(height)};
  if (multisampled) {
    SetMultisampledKind(f.first, MultisampledKind::kRenderTarget, runtime);
  } else {
    SetSurfaceKind(f.first, SoftSurfaceKind::kRenderTarget);
  }
  FillPattern(f.first, height * 7 + width);
  if (beside || second == Second::kSameRect) {
    f.second = f.first;
    f.secondRect = f.firstRect;
    if (beside)
      f.secondRect = Rect{in + int32_t(width), in, in + 2 * int32_t(width), in + int32_t(height)};
    return f;
  }
  f.second = SoftSurfaceCreate(format, width + 2 * inset, height + 2 * inset);
  f.secondRect = f.firstRect;
  const SoftSurfaceKind kinds[] = {SoftSurfaceKind::kRenderTarget, SoftSurfaceKind::kImage,
                                   SoftSurfaceKind::kManaged};
  SetSurfaceKind(f.second, kinds[static_cast<int>(second)]);
  FillPattern(f.second, height * 3 + 1);
  return f;
}

void Destroy(Frame& f) {
  if (f.second != f.first) SoftSurfaceDestroy(f.second);
  SoftSurfaceDestroy(f.first);
}

// Composes `f` and checks it against the out-of-place model; returns the
// report.
ComposeReport ExpectRightFrame(Frame& f, const FrameSettings& s, const std::string& where) {
  SoftSurfaceMarkDrawn(f.first, &f.device);
  const SurfaceImage first = Snapshot(f.first);
  const SurfaceImage second = Snapshot(f.second);
  ComposeReport report{};
  EXPECT_EQ(ComposeOverUnderReporting(&f.device, f.first, &f.firstRect, f.second, &f.secondRect,
                                      s.leftOnTop, s.top, s.middle, s.bottom, &report),
            RESULT_OK)
      << where;
  EXPECT_EQ(FirstDifferentRow(
                f.first, ReferenceOverUnder(first, f.firstRect, second, f.secondRect, s, true)),
            -1)
      << where;
  if (f.second != f.first) {
    EXPECT_TRUE(SameBytes(f.second, second)) << where;
  }
  EXPECT_EQ(f.device.temporarySurfacesAlive, 0u) << where;
  EXPECT_EQ(f.device.lockWaits, 0u) << where;
  EXPECT_EQ(report.deviceLocks, 0u) << where;
  return report;
}

}  // namespace

TEST(ComposeDrawn, FramesAreRightOverSizesFormatsBandsLayoutsAndPairs) {
  struct Size {
    uint32_t width;
    uint32_t height;
  };
  const Size sizes[] = {{1, 1}, {5, 2}, {17, 7}, {64, 240}, {33, 601}};
  const uint32_t formats[] = {kX8R8G8B8, kA8R8G8B8, kR5G6B5, kR8G8B8};
  const Second seconds[] = {Second::kRenderTarget, Second::kImage, Second::kTexture,
                            Second::kBeside, Second::kSameRect};
  for (EmulatedRuntime runtime : kRefusingRuntimes) {
    for (const Size& size : sizes) {
      std::vector<FrameSettings> settings = {{0, 0, 0, 0}, {1, 0, 0, 0}};
      if (size.height >= 8) {
        settings.push_back({0, size.height / 24 + 1, size.height / 12 + 1, size.height / 24});
        settings.push_back({1, 0, size.height / 3, 1});
      }
      for (uint32_t format : formats) {
        for (Second second : seconds) {
          for (const FrameSettings& s : settings) {
            for (uint32_t inset : {0u, 3u}) {
              const std::string where =
                  EmulatedRuntimeName(runtime) + ", " + std::to_string(size.width) + "x" +
                  std::to_string(size.height) + " format " + std::to_string(format) + ", second " +
                  SecondName(second) + ", inset " + std::to_string(inset) + ", left on top " +
                  std::to_string(s.leftOnTop) + ", bands " + std::to_string(s.top) + "/" +
                  std::to_string(s.middle) + "/" + std::to_string(s.bottom);
              Frame f = MakeFrame(runtime, format, size.width, size.height, second, inset, false);
              const ComposeReport report = ExpectRightFrame(f, s, where);
              EXPECT_STREQ(CompositionWayToString(report.way), "drawn") << where;
              EXPECT_EQ(f.device.drawCalls, 1u) << where;
              // One whole copy into each texture, and a texture for the
              // second eye only where it is not sampled where it is.
              EXPECT_EQ(f.device.copyCalls - f.device.sameSurfaceCopies,
                        f.device.renderTargetTexturesCreated)
                  << where;
              EXPECT_LE(f.device.renderTargetTexturesCreated,
                        second == Second::kTexture || f.second == f.first ? 1u : 2u)
                  << where;
              Destroy(f);
            }
          }
        }
      }
    }
  }
}

// A drawn frame costs the same calls at any height, and few: on a real
// device every copy is a command of its own, and one a row grows with it.
TEST(ComposeDrawn, CallsAreTheSameAtEveryHeightAndFew) {
  struct Case {
    const char* what;
    bool multisampled;
    EmulatedRuntime runtime;
  };
  const Case cases[] = {
      {"plain render targets", false, EmulatedRuntime::kOverDirect3D9},
      {"plain render targets", false, EmulatedRuntime::kVulkan},
      {"multisampled, drawn into straight", true, EmulatedRuntime::kStrict},
      {"multisampled, drawn through a plain texture", true, EmulatedRuntime::kVulkan},
  };
  for (const Case& c : cases) {
    for (const FrameSettings& s : {FrameSettings{1, 0, 0, 0}, FrameSettings{0, 10, 20, 10}}) {
      uint32_t callsAtFirstHeight = 0;
      for (uint32_t height : {240u, 1080u, 2160u}) {
        const std::string where = std::string(c.what) + ", " + EmulatedRuntimeName(c.runtime) +
                                  ", " + std::to_string(height) + " rows, bands " +
                                  std::to_string(s.top);
        Frame f = MakeFrame(c.runtime, kX8R8G8B8, 64, height, Second::kRenderTarget, 0, false);
        if (c.multisampled) {
          SetMultisampledKind(f.first, MultisampledKind::kBackBuffer, c.runtime);
          SetMultisampledKind(f.second, MultisampledKind::kRenderTarget, c.runtime);
        }
        // The device's once-for-all check of its multisampled draws is made.
        ExpectRightFrame(f, s, where + ", first frame");
        const ComposeReport report = ExpectRightFrame(f, s, where);
        EXPECT_STREQ(CompositionWayToString(report.way), "drawn") << where;
        // Twelve, and one more where the texture drawn into is copied into
        // a multisampled surface; the refused copy within the surface that
        // showed the runtime's rule among them.
        EXPECT_LE(report.calls, c.multisampled && f.device.drawsIntoMultisampledPartly ? 13u : 12u)
            << where;
        if (callsAtFirstHeight == 0) callsAtFirstHeight = report.calls;
        EXPECT_EQ(report.calls, callsAtFirstHeight) << where;
        Destroy(f);
      }
    }
  }
}

// A multisampled first surface is drawn into straight where the device's
// draws reach every sample, and through a plain texture copied whole into
// it where they do not: the device is asked once.
TEST(ComposeDrawn, MultisampledFramesAreRightWhetherOrNotDrawsReachEverySample) {
  for (EmulatedRuntime runtime : kRefusingRuntimes) {
    for (uint32_t inset : {0u, 2u}) {
      const std::string where = EmulatedRuntimeName(runtime) + ", inset " + std::to_string(inset);
      Frame f = MakeFrame(runtime, kA8R8G8B8, 24, 40, Second::kRenderTarget, inset, true);
      SetMultisampledKind(f.second, MultisampledKind::kRenderTarget, runtime);
      const FrameSettings s{1, 2, 4, 2};
      ExpectRightFrame(f, s, where);
      const uint32_t checkTargets = f.device.temporaryMultisampledTargetsCreated;
      EXPECT_EQ(checkTargets, 1u) << where;
      FillPattern(f.first, 99);
      const ComposeReport report = ExpectRightFrame(f, s, where + ", second frame");
      EXPECT_STREQ(CompositionWayToString(report.way), "drawn") << where;
      EXPECT_EQ(f.device.temporaryMultisampledTargetsCreated, checkTargets) << where;
      // Straight: the two eyes' textures; through a texture: one more.
      const bool straight = !f.device.drawsIntoMultisampledPartly;
      EXPECT_EQ(f.device.renderTargetTexturesCreated, 2u * (straight ? 3u : 4u) - 1u) << where;
      Destroy(f);
    }
  }
}

// Where the device cannot draw the frame, the way writes nothing and the
// next one makes it.
TEST(ComposeDrawn, ADeviceThatCannotDrawTheFrameGivesItToTheNextWay) {
  struct Case {
    const char* what;
    void (*refuse)(Frame* f);
    uint32_t format;
    uint32_t bands;  // rows of each band
  };
  const Case cases[] = {
      {"pure device", [](Frame* f) { f->device.pureDevice = true; }, kX8R8G8B8, 2},
      {"draws refused", [](Frame* f) { f->device.refuseDraws = true; }, kX8R8G8B8, 2},
      {"no render-target texture", [](Frame* f) { f->device.refuseRenderTargetTextures = true; },
       kX8R8G8B8, 2},
      {"the second texture's copy refused", [](Frame* f) { f->device.refuseCopyNumber = 3; },
       kX8R8G8B8, 2},
      {"a palette format", [](Frame*) {}, kP8, 0},
      {"a render target of the host's own scene (clear refused)",
       [](Frame* f) { f->device.refuseClears = true; }, kX8R8G8B8, 2},
  };
  for (const Case& c : cases) {
    for (EmulatedRuntime runtime : kRefusingRuntimes) {
      const std::string where = std::string(c.what) + ", " + EmulatedRuntimeName(runtime);
      Frame f = MakeFrame(runtime, c.format, 12, 30, Second::kRenderTarget, 0, false);
      c.refuse(&f);
      // Copies on the device take the frame, the bands copied from black
      // where the clear is refused. (The fill knows no black of a palette.)
      const ComposeReport report =
          ExpectRightFrame(f, FrameSettings{1, c.bands, c.bands, c.bands}, where);
      EXPECT_STREQ(CompositionWayToString(report.way), "on-device") << where;
      Destroy(f);
    }
  }
}

// A device made where one that draws was may be a pure one: its refusal
// to draw is taken as a sign to ask again, and from the next frame on
// nothing is made for a draw it cannot do.
TEST(ComposeDrawn, ADeviceAtTheAddressOfOneThatDrewIsAskedAgainOnceItRefuses) {
  Frame f = MakeFrame(EmulatedRuntime::kStrict, kX8R8G8B8, 12, 30, Second::kRenderTarget, 0, false);
  const FrameSettings s{1, 2, 3, 2};
  EXPECT_STREQ(CompositionWayToString(ExpectRightFrame(f, s, "the first device").way), "drawn");
  f.device.pureDevice = true;
  FillPattern(f.first, 77);
  EXPECT_STREQ(CompositionWayToString(ExpectRightFrame(f, s, "a pure one in its place").way),
               "on-device");
  const uint32_t textures = f.device.renderTargetTexturesCreated;
  FillPattern(f.first, 78);
  EXPECT_STREQ(CompositionWayToString(ExpectRightFrame(f, s, "its next frame").way), "on-device");
  EXPECT_EQ(f.device.renderTargetTexturesCreated, textures);
  Destroy(f);
}

// Every pixel centre of a drawn row lies at the centre of its source
// texel, with room to spare for a device's rounding, at every height a map
// takes.
TEST(RowRuns, EveryRowSamplesItsTexelCentre) {
  static uint32_t map[ROW_MAP_CAPACITY];
  for (uint32_t height : {1u, 2u, 3u, 599u, 1080u, 1081u, 2160u, 4096u}) {
    for (uint32_t bands : {0u, 40u, height / 3}) {
      if (bands >= height) continue;
      BuildRowMap(map, height, ROW_MAP_CAPACITY, bands / 4, bands / 2,
                  bands - bands / 4 - bands / 2);
      const Rect frame{0, 0, 16, static_cast<int32_t>(height)};
      const DrawnImage image{nullptr, 16, height, frame, frame, map, 0, height};
      uint32_t quads = 0;
      for (uint32_t row = 0; row < height;) {
        const RowRun run = RowRunAt(image, row);
        DrawnVertex corners[4];
        RowRunQuad(image, run, corners);
        for (uint32_t i = 0; i < run.rows; ++i) {
          const float y = static_cast<float>(row + i);
          const float v = corners[0].v + (y - corners[0].y) * ((corners[2].v - corners[0].v) /
                                                               (corners[2].y - corners[0].y));
          const double texel = double(v) * height;
          EXPECT_NEAR(texel, map[row + i] + 0.5, 0.01) << height << " rows, row " << row + i;
        }
        row += run.rows;
        ++quads;
      }
      EXPECT_EQ(quads, CountRowRuns(image));
      // Evenly halved rows are one run a half.
      if (bands == 0 && height % 2 == 0 && height >= 4) {
        EXPECT_EQ(quads, 2u) << height;
      }
    }
  }
}
