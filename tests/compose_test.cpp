// The over/under composition on the software host, through the composer and
// the display hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compose/compose_over_under.h"
#include "compose/compose_report.h"
#include "compose/composition_ways.h"
#include "compose/row_map.h"
#include "hooks/hooks.h"
#include "platform/software/software_host.h"
#include "settings/slot_settings.h"
#include "tests/support/emulated_runtimes.h"
#include "tests/support/reference_frame.h"
#include "tests/support/test_surfaces.h"

namespace {

constexpr uint32_t kX8R8G8B8 = 22;

struct SurfacePair {
  PlatformSurface* first;
  PlatformSurface* second;
  PlatformDevice device;
};

SurfacePair MakePair(uint32_t format, uint32_t width, uint32_t height, int32_t pitch = 0,
                     uint32_t seed = 1) {
  SurfacePair pair{SoftSurfaceCreate(format, width, height, pitch),
                   SoftSurfaceCreate(format, width, height, pitch),
                   {}};
  FillPattern(pair.first, seed);
  FillPattern(pair.second, seed + 1000);
  return pair;
}

void Destroy(SurfacePair& pair) {
  SoftSurfaceDestroy(pair.first);
  SoftSurfaceDestroy(pair.second);
}

Rect Whole(const PlatformSurface* s) { return Rect{0, 0, int32_t(s->width), int32_t(s->height)}; }

int32_t Compose(SurfacePair& pair, const Rect& a, const Rect& b, const FrameSettings& s) {
  return ComposeOverUnder(&pair.device, pair.first, &a, pair.second, &b, s.leftOnTop, s.top,
                          s.middle, s.bottom);
}

// The runtime, and the kind of both surfaces.
struct Host {
  EmulatedRuntime runtime;
  SoftSurfaceKind kind;
};

std::string HostName(const Host& host) {
  return EmulatedRuntimeName(host.runtime) + ", " + SoftSurfaceKindName(host.kind) + "s";
}

// Every runtime with every kind of surface.
std::vector<Host> AllHosts() {
  std::vector<Host> hosts;
  for (EmulatedRuntime runtime : kEmulatedRuntimes) {
    for (SoftSurfaceKind kind : kSoftSurfaceKinds) hosts.push_back({runtime, kind});
  }
  return hosts;
}

void Prepare(const Host& host, SurfacePair& pair) {
  pair.device = EmulatedDevice(host.runtime);
  SetSurfaceKind(pair.first, host.kind);
  SetSurfaceKind(pair.second, host.kind);
}

// Composes and checks the first surface against the out-of-place model
// built from copies of both surfaces, bands painted on every kind; the
// second must stay unchanged and no temporary surface may outlive the call.
void ExpectMatchesReference(SurfacePair& pair, const Rect& a, const Rect& b, const FrameSettings& s,
                            const std::string& label, const Host& host) {
  Prepare(host, pair);
  const std::string where = label + ", " + HostName(host);
  const SurfaceImage first = Snapshot(pair.first);
  const SurfaceImage second = Snapshot(pair.second);
  const uint32_t firstLocks = pair.first->lockCalls;
  const uint32_t secondLocks = pair.second->lockCalls;
  ASSERT_EQ(Compose(pair, a, b, s), RESULT_OK) << where;
  const SurfaceImage expected = ReferenceOverUnder(first, a, second, b, s, true);
  EXPECT_EQ(FirstDifferentRow(pair.first, expected), -1) << where;
  EXPECT_TRUE(SameBytes(pair.second, second)) << where;
  EXPECT_EQ(pair.device.temporarySurfacesAlive, 0u) << where;
  // Where the runtime refuses copies within one surface, a frame locks (or
  // tries to lock) each surface at most once, bands included.
  if (host.runtime != EmulatedRuntime::kLenient) {
    EXPECT_LE(pair.first->lockCalls - firstLocks, 1u) << where;
    EXPECT_LE(pair.second->lockCalls - secondLocks, 1u) << where;
  }
}

TEST(ComposeOverUnder, InPlaceResultEqualsOutOfPlaceReferenceForManyGeometries) {
  const uint32_t heights[] = {1, 2, 3, 4, 5, 7, 16, 31, 480, 481, 720, 1080, 4095, 4096};
  for (uint32_t height : heights) {
    // Narrow frames keep the 4096-row cases quick; a pitch above the row's
    // bytes checks that padding is never touched.
    SurfacePair pair = MakePair(kX8R8G8B8, 3, height, 3 * 4 + 8, height);
    std::vector<FrameSettings> bands = {
        {0, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        {0, 0, 0, 1},
        {0, height / 3, 0, 0},
        {0, 0, height / 2, 0},
        {0, height / 48, height / 24, height / 48},
        {0, 10 % (height + 1), 20 % (height + 1), 0},
        {0, height - height / 2, 0, height / 2},  // bands fill the frame
        {0, height / 3, height / 3, height - 2 * (height / 3)},
        {0, height / 3, height / 3, height - 2 * (height / 3) - (height > 0 ? 1 : 0)},
        {0, 0, height - 1, 0},  // one image row left
    };
    for (FrameSettings s : bands) {
      if (uint64_t{s.top} + s.middle + s.bottom > height) continue;
      for (uint32_t leftOnTop : {0u, 1u}) {
        for (const Host& host : AllHosts()) {
          s.leftOnTop = leftOnTop;
          FillPattern(pair.first, height * 7 + s.top);
          FillPattern(pair.second, height * 11 + s.bottom);
          const std::string label =
              "H=" + std::to_string(height) + " F=" + std::to_string(leftOnTop) +
              " T=" + std::to_string(s.top) + " M=" + std::to_string(s.middle) +
              " B=" + std::to_string(s.bottom);
          ExpectMatchesReference(pair, Whole(pair.first), Whole(pair.second), s, label, host);
        }
      }
    }
    Destroy(pair);
  }
}
}  // namespace

namespace {

// Rows of `surface` hold their former contents of these rows of `before`.
void ExpectRowsFrom(PlatformSurface* surface, const SurfaceImage& before,
                    std::initializer_list<std::pair<uint32_t, uint32_t>> rowFromFormer) {
  const size_t rowBytes = size_t{surface->width} * SoftBytesPerPixel(surface->format);
  for (const auto& [row, former] : rowFromFormer) {
    EXPECT_EQ(std::memcmp(SoftSurfaceRow(surface, row),
                          before.bytes.data() + size_t(before.pitch) * former, rowBytes),
              0)
        << "row " << row << " should show former row " << former;
  }
}

bool RowIsBlack(PlatformSurface* surface, uint32_t row) {
  const size_t rowBytes = size_t{surface->width} * SoftBytesPerPixel(surface->format);
  const uint8_t* p = SoftSurfaceRow(surface, row);
  for (size_t i = 0; i < rowBytes; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

TEST(ComposeOverUnder, CrossoverRowTakesItsSourceRowAsItWasBeforeTheCall) {
  SurfacePair pair = MakePair(kX8R8G8B8, 640, 480);
  SurfaceImage before = Snapshot(pair.first);
  ASSERT_EQ(Compose(pair, Whole(pair.first), Whole(pair.second), {1, 10, 20, 10}), RESULT_OK);
  ExpectRowsFrom(pair.first, before, {{10, 0}, {17, 15}, {18, 17}, {19, 19}, {229, 477}});
  for (uint32_t r : {0u, 9u, 230u, 249u, 470u, 479u}) EXPECT_TRUE(RowIsBlack(pair.first, r)) << r;
  EXPECT_FALSE(RowIsBlack(pair.first, 469));

  FillPattern(pair.first, 77);
  before = Snapshot(pair.first);
  ASSERT_EQ(Compose(pair, Whole(pair.first), Whole(pair.second), {0, 10, 20, 10}), RESULT_OK);
  ExpectRowsFrom(pair.first, before, {{250, 0}, {460, 458}, {461, 460}, {469, 477}});
  Destroy(pair);
}

TEST(ComposeOverUnder, RejectsBadInputsAndChangesNothing) {
  struct Case {
    const char* what;
    bool noDevice, noFirst, noSecond, noFirstRect, noSecondRect;
    Rect a, b;
    FrameSettings s;
    uint32_t secondFormat;
  };
  const Rect whole{0, 0, 8, 6};
  const Case cases[] = {
      {"no device", true, false, false, false, false, whole, whole, {}, kX8R8G8B8},
      {"no first surface", false, true, false, false, false, whole, whole, {}, kX8R8G8B8},
      {"no second surface", false, false, true, false, false, whole, whole, {}, kX8R8G8B8},
      {"no first rectangle", false, false, false, true, false, whole, whole, {}, kX8R8G8B8},
      {"no second rectangle", false, false, false, false, true, whole, whole, {}, kX8R8G8B8},
      {"widths differ", false, false, false, false, false, whole, {0, 0, 7, 6}, {}, kX8R8G8B8},
      {"heights differ", false, false, false, false, false, whole, {0, 0, 8, 5}, {}, kX8R8G8B8},
      {"first inverted",
       false,
       false,
       false,
       false,
       false,
       {8, 6, 0, 0},
       {8, 6, 0, 0},
       {},
       kX8R8G8B8},
      {"second inverted",
       false,
       false,
       false,
       false,
       false,
       {0, 0, 0, 0},
       {8, 0, 8, 0},
       {},
       kX8R8G8B8},
      {"no rows", false, false, false, false, false, {0, 3, 8, 3}, {0, 3, 8, 3}, {}, kX8R8G8B8},
      {"bands taller than the frame",
       false,
       false,
       false,
       false,
       false,
       whole,
       whole,
       {1, 2, 2, 3},
       kX8R8G8B8},
      {"bands that wrap round",
       false,
       false,
       false,
       false,
       false,
       whole,
       whole,
       {1, 0xFFFFFFFF, 2, 0},
       kX8R8G8B8},
      {"first outside its surface",
       false,
       false,
       false,
       false,
       false,
       {-1, 0, 7, 6},
       whole,
       {},
       kX8R8G8B8},
      {"second past its surface",
       false,
       false,
       false,
       false,
       false,
       whole,
       {1, 1, 9, 7},
       {},
       kX8R8G8B8},
      {"formats differ", false, false, false, false, false, whole, whole, {}, 21},
  };
  for (const Case& c : cases) {
    PlatformSurface* first = SoftSurfaceCreate(kX8R8G8B8, 8, 6);
    PlatformSurface* second = SoftSurfaceCreate(c.secondFormat, 8, 6);
    FillPattern(first, 1);
    FillPattern(second, 2);
    const SurfaceImage firstBefore = Snapshot(first);
    const SurfaceImage secondBefore = Snapshot(second);
    const uint32_t buildsBefore = RowMapBuildCount();
    PlatformDevice device{};
    EXPECT_EQ(ComposeOverUnder(c.noDevice ? nullptr : &device, c.noFirst ? nullptr : first,
                               c.noFirstRect ? nullptr : &c.a, c.noSecond ? nullptr : second,
                               c.noSecondRect ? nullptr : &c.b, c.s.leftOnTop, c.s.top, c.s.middle,
                               c.s.bottom),
              RESULT_REJECTED)
        << c.what;
    EXPECT_TRUE(SameBytes(first, firstBefore)) << c.what;
    EXPECT_TRUE(SameBytes(second, secondBefore)) << c.what;
    EXPECT_EQ(device.copyCalls, 0u) << c.what;
    EXPECT_EQ(first->lockCalls, 0u) << c.what;
    EXPECT_EQ(RowMapBuildCount(), buildsBefore) << c.what;
    SoftSurfaceDestroy(first);
    SoftSurfaceDestroy(second);
  }
}

TEST(ComposeOverUnder, RefusesFramesTallerThanTheRowMap) {
  SurfacePair pair = MakePair(kX8R8G8B8, 1, ROW_MAP_CAPACITY + 1);
  const SurfaceImage before = Snapshot(pair.first);
  EXPECT_EQ(Compose(pair, Whole(pair.first), Whole(pair.second), {1, 0, 0, 0}), RESULT_REJECTED);
  EXPECT_TRUE(SameBytes(pair.first, before));
  Destroy(pair);
}

TEST(ComposeOverUnder, ComposesInsideRectanglesAwayFromTheOrigin) {
  // The first surface is larger than its frame, so anything written outside
  // the frame shows; the second image sits at yet another offset.
  PlatformSurface* first = SoftSurfaceCreate(kX8R8G8B8, 20, 50, 20 * 4 + 12);
  PlatformSurface* second = SoftSurfaceCreate(kX8R8G8B8, 30, 60);
  PlatformDevice device{};
  SurfacePair pair{first, second, device};
  const Rect a{3, 5, 13, 45};
  const Rect b{17, 11, 27, 51};
  for (FrameSettings s :
       {FrameSettings{0, 0, 0, 0}, FrameSettings{1, 0, 0, 0}, FrameSettings{1, 3, 4, 2},
        FrameSettings{0, 3, 4, 2}, FrameSettings{0, 0, 0, 40}}) {
    for (const Host& host : AllHosts()) {
      FillPattern(first, s.top + 1);
      FillPattern(second, s.bottom + 2);
      ExpectMatchesReference(
          pair, a, b, s, "F=" + std::to_string(s.leftOnTop) + " T=" + std::to_string(s.top), host);
    }
  }
  Destroy(pair);
}

TEST(ComposeOverUnder, EveryFormatMovesWholePixelsAndPaintsWhatTheFillCan) {
  const uint32_t formats[] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 40, 41};
  for (uint32_t format : formats) {
    for (const Host& host : AllHosts()) {
      SurfacePair pair = MakePair(format, 5, 24, 0, format);
      Prepare(host, pair);
      const bool painted = format != 28 && format != 40 && format != 41;
      const SurfaceImage first = Snapshot(pair.first);
      const SurfaceImage second = Snapshot(pair.second);
      const FrameSettings s{1, 2, 3, 0};
      const std::string where = std::to_string(format) + ", " + HostName(host);
      // A8 and A8P8 the fill refuses (and only a bottom band answers that);
      // P8 it takes under a lock but writes nothing, and without a lock
      // there is no black to copy from: the bands stay unpainted.
      const bool unpaintable = format == 41 && host.kind == SoftSurfaceKind::kRenderTarget;
      ASSERT_EQ(Compose(pair, Whole(pair.first), Whole(pair.second), s),
                unpaintable ? RESULT_LOCK_FAILED : RESULT_OK)
          << where;
      const SurfaceImage expected =
          ReferenceOverUnder(first, Whole(pair.first), second, Whole(pair.second), s, painted);
      EXPECT_EQ(FirstDifferentRow(pair.first, expected), -1) << where;
      Destroy(pair);
    }
  }
}

TEST(ComposeOverUnder, FormatsAndMissingBlackDecideTheResult) {
  struct Case {
    const char* what;
    uint32_t format;
    bool firstLocks;
    bool blackSurface;  // the device clears, or makes the black surface bands are copied from
    FrameSettings s;
    int32_t result;
    bool painted;
  };
  const Case cases[] = {
      {"A8 top band is skipped", 28, true, true, {0, 5, 0, 0}, RESULT_OK, false},
      {"A8 bottom band fails", 28, true, true, {0, 0, 0, 3}, RESULT_BAD_CALL, false},
      {"P8 bands are not painted", 41, true, true, {0, 2, 2, 2}, RESULT_OK, false},
      {"P8 without a lock cannot be painted",
       41,
       false,
       true,
       {0, 0, 0, 2},
       RESULT_LOCK_FAILED,
       false},
      {"no lock: bands copied from black", 22, false, true, {1, 2, 4, 1}, RESULT_OK, true},
      {"no lock and no black surface, middle band",
       22,
       false,
       false,
       {1, 0, 4, 0},
       RESULT_LOCK_FAILED,
       false},
      {"no lock and no black surface, bottom band",
       22,
       false,
       false,
       {1, 2, 0, 1},
       RESULT_LOCK_FAILED,
       false},
      {"bottom band is the whole frame", 22, true, true, {0, 0, 0, 16}, RESULT_OK, true},
      {"bottom band is the whole frame, no lock", 22, false, true, {0, 0, 0, 16}, RESULT_OK, true},
  };
  for (const Case& c : cases) {
    SurfacePair pair = MakePair(c.format, 4, 16);
    SetSurfaceKind(pair.first, c.firstLocks ? SoftSurfaceKind::kLockableRenderTarget
                                            : SoftSurfaceKind::kRenderTarget);
    pair.device.refuseTemporarySurfaces = !c.blackSurface;
    pair.device.refuseClears = !c.blackSurface;
    const SurfaceImage first = Snapshot(pair.first);
    const SurfaceImage second = Snapshot(pair.second);
    EXPECT_EQ(Compose(pair, Whole(pair.first), Whole(pair.second), c.s), c.result) << c.what;
    EXPECT_EQ(pair.device.temporarySurfacesAlive, 0u) << c.what;
    // Copies are done whatever the bands give.
    const bool painted = c.painted;
    const SurfaceImage expected =
        ReferenceOverUnder(first, Whole(pair.first), second, Whole(pair.second), c.s, painted);
    EXPECT_EQ(FirstDifferentRow(pair.first, expected), -1) << c.what;
    Destroy(pair);
  }
}

// The frame as composed with every band painted except those in `kept`
// (top, middle, bottom), whose rows keep what they held.
SurfaceImage ReferenceWithBandsKept(const SurfaceImage& first, const SurfaceImage& second,
                                    const Rect& whole, const FrameSettings& s,
                                    const bool (&kept)[3]) {
  SurfaceImage expected = ReferenceOverUnder(first, whole, second, whole, s, true);
  const SurfaceImage unpainted = ReferenceOverUnder(first, whole, second, whole, s, false);
  const uint32_t height = static_cast<uint32_t>(whole.bottom);
  const uint32_t upper = (height - s.top - s.middle - s.bottom) / 2;
  const uint32_t starts[] = {0, s.top + upper, height - s.bottom};
  const uint32_t rows[] = {s.top, s.middle, s.bottom};
  for (uint32_t band = 0; band < 3; ++band) {
    if (!kept[band]) continue;
    const size_t from = size_t(expected.pitch) * starts[band];
    const size_t bytes = size_t(expected.pitch) * rows[band];
    std::memcpy(expected.bytes.data() + from, unpainted.bytes.data() + from, bytes);
  }
  return expected;
}

TEST(ComposeOverUnder, AnyBandLeftUnpaintedFailsTheFrameWithTheImageRowsComposed) {
  // Bands through their own locks: a lenient runtime composing in place on
  // image surfaces, whose locks are then the bands' (1, 2, 3). Bands on a
  // render target in the device's memory: a strict runtime, plain render
  // targets, the bands cleared by the device, or, where it refuses the
  // clear, each copied from one black surface, as a band whose own lock is
  // refused is; only a band that can be neither tries a lock.
  enum class Failing {
    kNothing,
    kLockOnly,
    kLockAndBlack,
    kLockAndCopy,
    kNothingWithoutLock,
    kClearOnly,
    kClearAndCopy,
    kClearAndBlack
  };
  struct Case {
    const char* what;
    Failing failing;
    uint32_t band;  // 0 top, 1 middle, 2 bottom
  };
  const Case cases[] = {
      {"nothing refused, bands locked", Failing::kNothing, 0},
      {"top band's lock refused, copied from black", Failing::kLockOnly, 0},
      {"bottom band's lock refused, copied from black", Failing::kLockOnly, 2},
      {"top band's lock and black surface refused", Failing::kLockAndBlack, 0},
      {"middle band's lock and black surface refused", Failing::kLockAndBlack, 1},
      {"bottom band's lock and black surface refused", Failing::kLockAndBlack, 2},
      {"top band's lock and copy refused", Failing::kLockAndCopy, 0},
      {"middle band's lock and copy refused", Failing::kLockAndCopy, 1},
      {"bottom band's lock and copy refused", Failing::kLockAndCopy, 2},
      {"no lock, bands cleared", Failing::kNothingWithoutLock, 0},
      {"no lock, clear refused, copied from black", Failing::kClearOnly, 0},
      {"no lock, clear and top band's copy refused", Failing::kClearAndCopy, 0},
      {"no lock, clear and middle band's copy refused", Failing::kClearAndCopy, 1},
      {"no lock, clear and bottom band's copy refused", Failing::kClearAndCopy, 2},
      {"no lock, clear and black surface refused", Failing::kClearAndBlack, 0},
  };
  const FrameSettings s{1, 2, 3, 2};
  for (const Case& c : cases) {
    const bool locks = c.failing == Failing::kNothing || c.failing == Failing::kLockOnly ||
                       c.failing == Failing::kLockAndBlack || c.failing == Failing::kLockAndCopy;
    const bool clears = c.failing == Failing::kNothingWithoutLock;
    const Host host = locks ? Host{EmulatedRuntime::kLenient, SoftSurfaceKind::kImage}
                            : Host{EmulatedRuntime::kStrict, SoftSurfaceKind::kRenderTarget};
    // The copies a frame makes before its bands', from one that refuses
    // nothing else.
    SurfacePair control = MakePair(kX8R8G8B8, 8, 24);
    Prepare(host, control);
    control.device.refuseDraws = true;
    control.device.refuseClears = true;
    ASSERT_EQ(Compose(control, Whole(control.first), Whole(control.second), s), RESULT_OK);
    const uint32_t bandCopies = locks ? 0 : 3;
    const uint32_t copiesBefore = control.device.copyCalls - bandCopies;
    Destroy(control);

    SurfacePair pair = MakePair(kX8R8G8B8, 8, 24);
    Prepare(host, pair);
    // The bands of the ways that leave them; a drawn frame clears its own.
    pair.device.refuseDraws = true;
    pair.device.refuseClears = !locks && !clears;
    if (locks && c.failing != Failing::kNothing) pair.first->refuseLockNumber = c.band + 1;
    pair.device.refuseTemporarySurfaces =
        c.failing == Failing::kLockAndBlack || c.failing == Failing::kClearAndBlack;
    // With locks, the band whose lock is refused makes the only copy.
    if (c.failing == Failing::kLockAndCopy) pair.device.refuseCopyNumber = copiesBefore + 1;
    if (c.failing == Failing::kClearAndCopy) {
      pair.device.refuseCopyNumber = copiesBefore + c.band + 1;
    }
    bool kept[3] = {false, false, false};
    if (c.failing == Failing::kClearAndBlack) {
      kept[0] = kept[1] = kept[2] = true;
    } else if (c.failing == Failing::kLockAndBlack || c.failing == Failing::kLockAndCopy ||
               c.failing == Failing::kClearAndCopy) {
      kept[c.band] = true;
    }
    const bool anyKept = kept[0] || kept[1] || kept[2];

    const SurfaceImage first = Snapshot(pair.first);
    const SurfaceImage second = Snapshot(pair.second);
    const Rect whole = Whole(pair.first);
    EXPECT_EQ(Compose(pair, whole, whole, s), anyKept ? RESULT_LOCK_FAILED : RESULT_OK) << c.what;
    EXPECT_EQ(FirstDifferentRow(pair.first, ReferenceWithBandsKept(first, second, whole, s, kept)),
              -1)
        << c.what;
    EXPECT_EQ(pair.device.temporarySurfacesAlive, 0u) << c.what;
    EXPECT_LE(pair.device.temporarySurfacesCreated, clears ? 0u : 1u) << c.what;
    // On the render target, one clear is tried for all bands and a lock
    // only for a band left unpainted; bands with locks of their own ask for
    // no clear.
    if (!locks) {
      const uint32_t keptBands = uint32_t{kept[0]} + kept[1] + kept[2];
      EXPECT_EQ(pair.first->lockCalls, keptBands) << c.what;
    }
    EXPECT_EQ(pair.device.clearCalls, locks ? 0u : 1u) << c.what;
    Destroy(pair);
  }
}

TEST(ComposeOverUnder, BandsClearedOnARenderTargetLeaveTheDeviceAsItWas) {
  // The device's render target, depth-stencil surface and viewport as a
  // host leaves them, each unlike what the clear sets.
  PlatformSurface* backBuffer = SoftSurfaceCreate(kX8R8G8B8, 8, 8);
  PlatformSurface* depth = SoftSurfaceCreate(kX8R8G8B8, 8, 8);
  SetSurfaceKind(backBuffer, SoftSurfaceKind::kRenderTarget);
  const SoftViewport viewport{1, 2, 5, 4, 0.25f, 0.75f};
  for (EmulatedRuntime runtime :
       {EmulatedRuntime::kStrict, EmulatedRuntime::kVulkan, EmulatedRuntime::kOverDirect3D9}) {
    const std::string where = EmulatedRuntimeName(runtime);
    SurfacePair pair = MakePair(kX8R8G8B8, 16, 30);
    Prepare({runtime, SoftSurfaceKind::kRenderTarget}, pair);
    pair.device.renderTarget = backBuffer;
    pair.device.depthStencil = depth;
    pair.device.viewport = viewport;
    const SurfaceImage first = Snapshot(pair.first);
    const SurfaceImage second = Snapshot(pair.second);
    const Rect whole = Whole(pair.first);
    const FrameSettings s{1, 10, 0, 10};
    ASSERT_EQ(Compose(pair, whole, whole, s), RESULT_OK) << where;
    EXPECT_EQ(
        FirstDifferentRow(pair.first, ReferenceOverUnder(first, whole, second, whole, s, true)), -1)
        << where;
    EXPECT_EQ(pair.device.clearCalls, 1u) << where;
    EXPECT_EQ(pair.device.temporarySurfacesCreated, 0u) << where;
    EXPECT_EQ(pair.device.renderTarget, backBuffer) << where;
    EXPECT_EQ(pair.device.depthStencil, depth) << where;
    EXPECT_EQ(std::memcmp(&pair.device.viewport, &viewport, sizeof viewport), 0) << where;
    Destroy(pair);
  }
  SoftSurfaceDestroy(backBuffer);
  SoftSurfaceDestroy(depth);
}

TEST(ComposeOverUnder, RebuildsTheRowMapOnlyWhenItsKeyChanges) {
  SurfacePair pair = MakePair(kX8R8G8B8, 4, 40, 0);
  const Rect whole = Whole(pair.first);
  Compose(pair, whole, whole, {0, 1, 2, 3});
  const uint32_t builds = RowMapBuildCount();
  Compose(pair, whole, whole, {1, 1, 2, 3});  // LeftOnTop is not part of the key
  EXPECT_EQ(RowMapBuildCount(), builds);
  Compose(pair, whole, whole, {1, 1, 2, 4});
  EXPECT_EQ(RowMapBuildCount(), builds + 1);
  const Rect lower{0, 1, 4, 40};
  Compose(pair, lower, lower, {1, 1, 2, 4});
  EXPECT_EQ(RowMapBuildCount(), builds + 2) << "the first rectangle's top is part of the key";
  EXPECT_TRUE(RowMapCached(RowMapKey{1, 4, 2, 39, 1, 0}));
  // The maps built before stay cached beside it.
  Compose(pair, whole, whole, {1, 1, 2, 3});
  EXPECT_EQ(RowMapBuildCount(), builds + 2);
  Destroy(pair);
}

TEST(ComposeOverUnder, OneSurfaceAsBothEyesReadsTheSecondImageAsItWas) {
  struct Case {
    const char* what;
    Rect a;
    Rect b;
    bool overlapping;
  };
  const Case cases[] = {
      {"the same rectangle twice", {0, 0, 40, 30}, {0, 0, 40, 30}, true},
      {"overlapping across", {0, 0, 30, 30}, {10, 0, 40, 30}, true},
      {"overlapping down", {5, 0, 35, 20}, {0, 10, 30, 30}, true},
      {"side by side", {0, 0, 20, 30}, {20, 0, 40, 30}, false},
      {"the second to the left", {20, 0, 40, 30}, {0, 0, 20, 30}, false},
      {"one above the other", {0, 15, 40, 30}, {0, 0, 40, 15}, false},
  };
  PlatformSurface* surface = SoftSurfaceCreate(kX8R8G8B8, 40, 30, 40 * 4 + 8);
  for (const Case& c : cases) {
    for (uint32_t leftOnTop : {0u, 1u}) {
      for (const Host& host : AllHosts()) {
        const FrameSettings s{leftOnTop, 2, 3, 1};
        const std::string where =
            std::string(c.what) + " F=" + std::to_string(leftOnTop) + ", " + HostName(host);
        FillPattern(surface, leftOnTop + 3);
        PlatformDevice device = EmulatedDevice(host.runtime);
        SetSurfaceKind(surface, host.kind);
        const SurfaceImage before = Snapshot(surface);
        EXPECT_EQ(ComposeOverUnder(&device, surface, &c.a, surface, &c.b, s.leftOnTop, s.top,
                                   s.middle, s.bottom),
                  RESULT_OK)
            << where;
        const SurfaceImage expected = ReferenceOverUnder(before, c.a, before, c.b, s, true);
        EXPECT_EQ(FirstDifferentRow(surface, expected), -1) << where;
        EXPECT_EQ(device.temporarySurfacesAlive, 0u) << where;
        // Overlapping eyes are never copied within the surface.
        if (c.overlapping) {
          EXPECT_EQ(device.sameSurfaceCopies, 0u) << where;
        }
      }
    }
  }
  SoftSurfaceDestroy(surface);
}

TEST(ComposeOverUnder, WithNoWayLeftTheFirstSurfaceStaysAsItWasAndTheCallFails) {
  struct Case {
    const char* what;
    bool oneSurface;
    bool refuseSameSurfaceCopies;
    bool firstLocks;
    bool heldLocked;  // locked by someone else: no copy from it, no lock, no readback
  };
  const Case cases[] = {
      {"both eyes in one surface, no temporary surface", true, false, true, false},
      {"refusing device, surface that does not lock, no temporary surface or render target", false,
       true, false, false},
      {"surface held locked, so it cannot be read back", false, false, true, true},
  };
  for (const Case& c : cases) {
    SurfacePair pair = MakePair(kX8R8G8B8, 6, 20);
    PlatformSurface* second = c.oneSurface ? pair.first : pair.second;
    pair.device.refuseSameSurfaceCopies = c.refuseSameSurfaceCopies;
    pair.device.refuseTemporarySurfaces = !c.heldLocked;
    pair.device.refuseTemporaryRenderTargets = !c.heldLocked;
    pair.first->lockRefusal = c.firstLocks ? 0 : PLATFORM_D3DERR_INVALIDCALL;
    pair.first->locked = c.heldLocked;
    const SurfaceImage first = Snapshot(pair.first);
    const SurfaceImage other = Snapshot(pair.second);
    const Rect whole = Whole(pair.first);
    EXPECT_EQ(ComposeOverUnder(&pair.device, pair.first, &whole, second, &whole, 1, 1, 1, 1),
              RESULT_BAD_CALL)
        << c.what;
    EXPECT_TRUE(SameBytes(pair.first, first)) << c.what;
    EXPECT_TRUE(SameBytes(pair.second, other)) << c.what;
    EXPECT_EQ(pair.device.temporarySurfacesAlive, 0u) << c.what;
    pair.first->locked = false;
    Destroy(pair);
  }
}

TEST(ComposeOverUnder, ARefusalAfterAcceptedCopiesWithinTheSurfaceFailsTheFrame) {
  // 48 rows with bands 4, 2, 2: the first image takes 20 rows, so 20 copies
  // within the surface come before the second image's.
  const FrameSettings s{1, 4, 2, 2};
  struct Case {
    uint32_t refusedCopy;
    bool oneSurface;  // the second image beside the first in the same surface
    int32_t result;
  };
  const Case cases[] = {
      {1, false, RESULT_OK},  // refused before anything was written: composed another way
      {2, false, RESULT_BAD_CALL}, {20, false, RESULT_BAD_CALL},
      {21, false, RESULT_OK},  // the second image comes from another surface
      {21, true, RESULT_BAD_CALL},
  };
  for (const Case& c : cases) {
    const std::string where = "copy " + std::to_string(c.refusedCopy) +
                              (c.oneSurface ? ", one surface" : ", two surfaces");
    SurfacePair pair = MakePair(kX8R8G8B8, 8, 48);
    pair.device.refuseSameSurfaceCopyNumber = c.refusedCopy;
    const Rect a{0, 0, 4, 48};
    const Rect b = c.oneSurface ? Rect{4, 0, 8, 48} : a;
    PlatformSurface* second = c.oneSurface ? pair.first : pair.second;
    const SurfaceImage first = Snapshot(pair.first);
    const SurfaceImage other = Snapshot(second);
    EXPECT_EQ(ComposeOverUnder(&pair.device, pair.first, &a, second, &b, s.leftOnTop, s.top,
                               s.middle, s.bottom),
              c.result)
        << where;
    if (c.result == RESULT_OK) {
      EXPECT_EQ(FirstDifferentRow(pair.first, ReferenceOverUnder(first, a, other, b, s, true)), -1)
          << where;
    }
    EXPECT_EQ(pair.device.temporarySurfacesAlive, 0u) << where;
    Destroy(pair);
  }
}

bool InDefaultPool(SoftSurfaceKind kind) {
  return kind == SoftSurfaceKind::kRenderTarget || kind == SoftSurfaceKind::kLockableRenderTarget;
}

TEST(ComposeOverUnder, EveryPairOfKindsComposesWithOnlyTheCopiesEveryRuntimeDoesRight) {
  // Both eyes as a game leaves them: just drawn by the device, so that a
  // lock of either in the device's memory would wait for all of that.
  for (EmulatedRuntime runtime : kEmulatedRuntimes) {
    for (SoftSurfaceKind firstKind : kSoftSurfaceKinds) {
      for (SoftSurfaceKind secondKind : kSoftSurfaceKinds) {
        for (const FrameSettings& s : {FrameSettings{1, 2, 3, 1}, FrameSettings{0, 0, 4, 2}}) {
          const std::string where =
              EmulatedRuntimeName(runtime) + ", " + SoftSurfaceKindName(firstKind) + " with a " +
              SoftSurfaceKindName(secondKind) + ", F=" + std::to_string(s.leftOnTop);
          SurfacePair pair = MakePair(kX8R8G8B8, 16, 24, 16 * 4 + 4, 5);
          pair.device = EmulatedDevice(runtime);
          SetSurfaceKind(pair.first, firstKind);
          SetSurfaceKind(pair.second, secondKind);
          SoftSurfaceMarkDrawn(pair.first, &pair.device);
          SoftSurfaceMarkDrawn(pair.second, &pair.device);
          const SurfaceImage first = Snapshot(pair.first);
          const SurfaceImage second = Snapshot(pair.second);
          const Rect whole = Whole(pair.first);
          ComposeReport report{};
          ASSERT_EQ(ComposeOverUnderReporting(&pair.device, pair.first, &whole, pair.second, &whole,
                                              s.leftOnTop, s.top, s.middle, s.bottom, &report),
                    RESULT_OK)
              << where;
          EXPECT_EQ(FirstDifferentRow(pair.first,
                                      ReferenceOverUnder(first, whole, second, whole, s, true)),
                    -1)
              << where;
          EXPECT_TRUE(SameBytes(pair.second, second)) << where;
          EXPECT_EQ(pair.device.temporarySurfacesAlive, 0u) << where;
          // No frame waits for the device: neither eye in its memory is
          // locked, and the report counts what was.
          const bool firstInDefaultPool = InDefaultPool(firstKind);
          const bool secondInDefaultPool = InDefaultPool(secondKind);
          EXPECT_EQ(pair.device.lockWaits, 0u) << where;
          EXPECT_EQ(report.deviceLocks, 0u) << where;
          if (firstInDefaultPool) {
            EXPECT_EQ(pair.first->lockCalls, 0u) << where;
          }
          if (secondInDefaultPool) {
            EXPECT_EQ(pair.second->lockCalls, 0u) << where;
          }
          EXPECT_GT(report.calls, pair.device.copyCalls) << where;
          // The way is the first one planned for what the runtime shows.
          SurfaceDesc firstDesc{};
          SurfaceDesc secondDesc{};
          SurfaceGetDesc(pair.first, &firstDesc);
          SurfaceGetDesc(pair.second, &secondDesc);
          const FrameShape shape{true, true, false, false, runtime != EmulatedRuntime::kLenient};
          EXPECT_EQ(report.way, PlanCompositionWays(firstDesc, secondDesc, shape).ways[0]) << where;
          if (runtime == EmulatedRuntime::kLenient) {
            Destroy(pair);
            continue;
          }
          // One copy within the surface asked for and refused, then: a first
          // surface in the device's memory is drawn, from a texture copy of
          // each eye (a managed eye is a texture's level, sampled where it
          // is), its bands cleared in the same pass, with nothing read back
          // out of the default pool; one outside it needs no render target,
          // is locked once for the rows and the bands, and reads a second
          // eye in the device's memory back whole, once.
          const bool readBack = !firstInDefaultPool && secondInDefaultPool;
          const uint32_t textures = secondKind == SoftSurfaceKind::kManaged ? 1u : 2u;
          EXPECT_EQ(pair.device.sameSurfaceCopies, 1u) << where;
          EXPECT_EQ(pair.device.temporaryRenderTargetsCreated, 0u) << where;
          EXPECT_EQ(pair.device.renderTargetTexturesCreated, firstInDefaultPool ? textures : 0u)
              << where;
          EXPECT_EQ(pair.device.drawCalls, firstInDefaultPool ? 1u : 0u) << where;
          EXPECT_EQ(pair.device.defaultPoolReadbacks, readBack ? 1u : 0u) << where;
          EXPECT_EQ(pair.first->lockCalls, firstInDefaultPool ? 0u : 1u) << where;
          // The second surface is only ever read, at most once.
          EXPECT_EQ(pair.second->lockCalls, pair.second->readOnlyLockCalls) << where;
          EXPECT_LE(pair.second->lockCalls, 1u) << where;
          Destroy(pair);
        }
      }
    }
  }
}

TEST(ComposeOverUnder, ARenderTargetIsLockedOnlyWhenTheDeviceRefusesEveryOtherWay) {
  // No temporary render target to gather the frame in, copies within one
  // surface refused: the rows move under the lock, which waits for the
  // device, and the report says so; the frame is still right.
  SurfacePair pair = MakePair(kX8R8G8B8, 8, 24);
  pair.device = EmulatedDevice(EmulatedRuntime::kStrict);
  pair.device.refuseTemporaryRenderTargets = true;
  SetSurfaceKind(pair.first, SoftSurfaceKind::kLockableRenderTarget);
  SetSurfaceKind(pair.second, SoftSurfaceKind::kImage);
  SoftSurfaceMarkDrawn(pair.first, &pair.device);
  const SurfaceImage first = Snapshot(pair.first);
  const SurfaceImage second = Snapshot(pair.second);
  const Rect whole = Whole(pair.first);
  const FrameSettings s{1, 1, 2, 1};
  ComposeReport report{};
  ASSERT_EQ(ComposeOverUnderReporting(&pair.device, pair.first, &whole, pair.second, &whole,
                                      s.leftOnTop, s.top, s.middle, s.bottom, &report),
            RESULT_OK);
  EXPECT_EQ(FirstDifferentRow(pair.first, ReferenceOverUnder(first, whole, second, whole, s, true)),
            -1);
  EXPECT_STREQ(CompositionWayToString(report.way), "under-lock");
  EXPECT_EQ(report.deviceLocks, 1u);
  EXPECT_EQ(pair.device.lockWaits, 1u);
  Destroy(pair);
}

TEST(ComposeOverUnder, ARefusedCopyOfTheSecondImageIsMadeAnotherWay) {
  // A runtime that takes copies within one surface but not out of a managed
  // surface into the default pool.
  for (SoftSurfaceKind firstKind :
       {SoftSurfaceKind::kLockableRenderTarget, SoftSurfaceKind::kRenderTarget}) {
    const std::string where = SoftSurfaceKindName(firstKind) + " with a managed surface";
    SurfacePair pair = MakePair(kX8R8G8B8, 8, 20);
    SetSurfaceKind(pair.first, firstKind);
    SetSurfaceKind(pair.second, SoftSurfaceKind::kManaged);
    pair.device.refuseManagedToDefaultCopies = true;
    const SurfaceImage first = Snapshot(pair.first);
    const SurfaceImage second = Snapshot(pair.second);
    const Rect whole = Whole(pair.first);
    const FrameSettings s{1, 1, 2, 1};
    ASSERT_EQ(Compose(pair, whole, whole, s), RESULT_OK) << where;
    EXPECT_EQ(
        FirstDifferentRow(pair.first, ReferenceOverUnder(first, whole, second, whole, s, true)), -1)
        << where;
    EXPECT_EQ(pair.device.temporarySurfacesAlive, 0u) << where;

    // With no way to read the managed surface but the refused copy, the
    // frame fails instead of showing a half-written second image.
    FillPattern(pair.first, 9);
    pair.second->lockRefusal = PLATFORM_D3DERR_INVALIDCALL;
    EXPECT_EQ(Compose(pair, whole, whole, s), RESULT_BAD_CALL) << where;
    Destroy(pair);
  }
}

TEST(ComposeOverUnder, AFrameTooLargeForTheCacheComposesTheSameUnderALock) {
  // Past 16 MiB a frame's rows go with streaming stores: rows of 4400 bytes
  // starting 8 bytes off a 16-byte boundary, and a crossover row that reads
  // a row the downward pass has just written.
  constexpr uint32_t kWidth = 1101;
  constexpr uint32_t kHeight = 4000;
  SurfacePair pair{SoftSurfaceCreate(kX8R8G8B8, kWidth, kHeight, kWidth * 4 + 4),
                   SoftSurfaceCreate(kX8R8G8B8, kWidth, kHeight),
                   {}};
  const Rect a{1, 0, int32_t(kWidth), int32_t(kHeight)};
  const Rect b{0, 0, int32_t(kWidth) - 1, int32_t(kHeight)};
  for (FrameSettings s : {FrameSettings{0, 0, 0, 0}, FrameSettings{0, 10, 20, 10}}) {
    for (uint32_t leftOnTop : {0u, 1u}) {
      s.leftOnTop = leftOnTop;
      FillPattern(pair.first, leftOnTop + s.top);
      FillPattern(pair.second, leftOnTop + s.top + 50);
      ExpectMatchesReference(pair, a, b, s,
                             "F=" + std::to_string(leftOnTop) + " T=" + std::to_string(s.top),
                             {EmulatedRuntime::kStrict, SoftSurfaceKind::kLockableRenderTarget});
    }
  }
  Destroy(pair);
}

}  // namespace
