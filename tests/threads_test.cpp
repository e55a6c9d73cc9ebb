// The display hooks called from several threads at once, as a host with two
// devices or a game presenting from its own thread does: every frame must
// come out as the out-of-place model says for its own slot's settings, and
// an initialisation on one thread must hand a display call on another either
// all of the old settings or all of the new.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "hooks/hooks.h"
#include "log/log.h"
#include "platform/software/software_host.h"
#include "settings/slot_settings.h"
#include "tests/support/emulated_runtimes.h"
#include "tests/support/log_lines.h"
#include "tests/support/reference_frame.h"
#include "tests/support/slot_registry.h"
#include "tests/support/test_surfaces.h"

namespace {

constexpr uint32_t kX8R8G8B8 = 22;

// Each slot's settings; band heights differ so that every slot needs a map
// of its own.
constexpr FrameSettings kSlotSettings[SLOT_COUNT] = {
    {1, 0, 0, 0}, {0, 10, 20, 10}, {1, 0, 45, 0}, {0, 3, 0, 7}};

void LoadSlot(uint32_t slot, const FrameSettings& s) {
  StoreSlotSettings(slot, s.leftOnTop, s.top, s.middle, s.bottom);
  ASSERT_EQ(ZQK_DD8PostInitialize(0, slot, 0, 0, 0), RESULT_OK);
}

// One thread's frames: its own device, surfaces, slot and frame height.
struct Display {
  uint32_t slot;
  uint32_t height;
  EmulatedRuntime runtime;
  SoftSurfaceKind kind;
};

struct Tally {
  uint32_t frames = 0;
  uint32_t wrong = 0;         // composed unlike the model
  uint32_t notAnswered0 = 0;  // a result other than RESULT_OK
};

// Composes `frames` frames, each from fresh patterns, and checks each one
// against the model for every settings in `allowed` (the frame must match
// one of them).
Tally RunDisplays(const Display& d, uint32_t frames, const std::vector<FrameSettings>& allowed,
                  const std::atomic<bool>* stop = nullptr) {
  constexpr uint32_t kWidth = 48;
  PlatformSurface* left = SoftSurfaceCreate(kX8R8G8B8, kWidth, d.height);
  PlatformSurface* right = SoftSurfaceCreate(kX8R8G8B8, kWidth, d.height);
  SetSurfaceKind(left, d.kind);
  SetSurfaceKind(right, d.kind);
  PlatformDevice device = EmulatedDevice(d.runtime);
  const Rect whole{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(d.height)};
  Tally tally;
  for (uint32_t i = 0; i < frames && (stop == nullptr || !stop->load()); ++i) {
    FillPattern(left, d.slot * 1000 + i);
    FillPattern(right, d.slot * 1000 + i + 500);
    const SurfaceImage a = Snapshot(left);
    const SurfaceImage b = Snapshot(right);
    if (ZQK_DD8PreDisplay(0, d.slot, &device, left, right) != RESULT_OK) ++tally.notAnswered0;
    bool right_frame = false;
    for (const FrameSettings& s : allowed) {
      if (FirstDifferentRow(left, ReferenceOverUnder(a, whole, b, whole, s, true)) == -1) {
        right_frame = true;
        break;
      }
    }
    if (!right_frame) ++tally.wrong;
    ++tally.frames;
  }
  SoftSurfaceDestroy(left);
  SoftSurfaceDestroy(right);
  return tally;
}

class Threads : public ::testing::Test {
 protected:
  void SetUp() override {
    SoftRegistryClear();
    ResetSlotSettings();
    for (uint32_t slot = 0; slot < SLOT_COUNT; ++slot) LoadSlot(slot, kSlotSettings[slot]);
  }
};

// 2, 4 and 8 threads, each with a frame height of its own (8 threads give
// more layouts than the maps kept at once), slots shared from the fifth
// thread on, every runtime and kind of surface among them.
TEST_F(Threads, EveryFrameMatchesItsOwnSlot) {
  constexpr uint32_t kHeights[] = {200, 240, 300, 360, 150, 270, 330, 390};
  constexpr uint32_t kFramesPerThread = 60;
  for (const uint32_t threads : {2u, 4u, 8u}) {
    std::vector<Display> displays;
    for (uint32_t t = 0; t < threads; ++t) {
      displays.push_back(Display{t % SLOT_COUNT, kHeights[t],
                                 kEmulatedRuntimes[t % std::size(kEmulatedRuntimes)],
                                 kSoftSurfaceKinds[(t / 2) % std::size(kSoftSurfaceKinds)]});
    }
    std::vector<Tally> tallies(threads);
    std::vector<std::thread> running;
    for (uint32_t t = 0; t < threads; ++t) {
      running.emplace_back([&, t] {
        tallies[t] = RunDisplays(displays[t], kFramesPerThread, {kSlotSettings[displays[t].slot]});
      });
    }
    for (std::thread& thread : running) thread.join();
    for (uint32_t t = 0; t < threads; ++t) {
      const Display& d = displays[t];
      const std::string what = std::to_string(threads) + " threads, thread " + std::to_string(t) +
                               ": slot " + std::to_string(d.slot) + ", " +
                               std::to_string(d.height) + " rows, " +
                               EmulatedRuntimeName(d.runtime) + ", " + SoftSurfaceKindName(d.kind);
      EXPECT_EQ(tallies[t].frames, kFramesPerThread) << what;
      EXPECT_EQ(tallies[t].wrong, 0u) << what;
      EXPECT_EQ(tallies[t].notAnswered0, 0u) << what;
    }
  }
}

// One thread initialises slot 0 again and again while another composes on
// it: with the registry unchanged every frame is the slot's one frame; with
// the registry switching between two settings every frame is one of the two.
TEST_F(Threads, InitialisingASlotHandsADisplayCallOldOrNewSettingsWhole) {
  const FrameSettings before{1, 10, 20, 10};
  const FrameSettings after{0, 4, 0, 30};
  struct Case {
    const char* what;
    bool registryChanges;
  };
  for (const Case c : {Case{"registry unchanged", false}, Case{"registry switching", true}}) {
    LoadSlot(0, before);
    std::atomic<bool> stop{false};
    std::thread initialising([&] {
      for (uint32_t i = 0; !stop.load(); ++i) {
        if (c.registryChanges) {
          const FrameSettings& s = i % 2 == 0 ? after : before;
          StoreSlotSettings(0, s.leftOnTop, s.top, s.middle, s.bottom);
        }
        ZQK_DD8PostInitialize(0, 0, 0, 0, 0);
      }
    });
    std::vector<FrameSettings> allowed{before};
    if (c.registryChanges) allowed.push_back(after);
    const Tally tally = RunDisplays(
        Display{0, 240, EmulatedRuntime::kStrict, SoftSurfaceKind::kImage}, 400, allowed);
    stop = true;
    initialising.join();
    EXPECT_EQ(tally.wrong, 0u) << c.what << ", of " << tally.frames << " frames";
    EXPECT_EQ(tally.notAnswered0, 0u) << c.what;
  }
}

// With the log on, eight threads on eight devices write their lines whole
// into the one file, and the summaries count every frame.
TEST_F(Threads, WithTheLogOnLinesStayWholeAndCountsAddUp) {
  SoftLogHostReset();
  LogResetForTests();
  SoftEnvironmentSet("ZQK60OU_DD8_LOG", "C:\\users");
  // Each clock reading moves it on by 10 ms, so the summaries come every
  // few hundred frames, from whichever thread gets there.
  SoftClockSet(1000000, 10000);
  for (uint32_t slot = 0; slot < SLOT_COUNT; ++slot) LoadSlot(slot, kSlotSettings[slot]);
  ASSERT_TRUE(LogIsOn());
  constexpr uint32_t kThreads = 8;
  constexpr uint32_t kFramesPerThread = 150;
  std::vector<Tally> tallies(kThreads);
  std::vector<std::thread> running;
  for (uint32_t t = 0; t < kThreads; ++t) {
    running.emplace_back([&, t] {
      const Display d{t % SLOT_COUNT, 100 + 10 * t,
                      kEmulatedRuntimes[t % std::size(kEmulatedRuntimes)],
                      kSoftSurfaceKinds[(t / 2) % std::size(kSoftSurfaceKinds)]};
      tallies[t] = RunDisplays(d, kFramesPerThread, {kSlotSettings[d.slot]});
    });
  }
  for (std::thread& thread : running) thread.join();
  ASSERT_EQ(ZQK_DD8PreDeinitialize(), RESULT_OK);
  for (const Tally& tally : tallies) {
    EXPECT_EQ(tally.wrong, 0u);
    EXPECT_EQ(tally.notAnswered0, 0u);
  }

  ASSERT_EQ(SoftFileCount(), 1u);
  uint32_t devices = 0;
  uint32_t shapes = 0;
  uint32_t periodic = 0;
  uint64_t framesAtDeinitialize = 0;
  for (const LogWords& e : SoftFileEvents(0)) {
    devices += e.event == "device";
    shapes += e.event == "shape";
    if (e.event == "summary" && e.Get("reason") == "periodic") ++periodic;
    if (e.event == "summary" && e.Get("reason") == "deinitialize") {
      framesAtDeinitialize += std::stoull(e.Get("frames"));
    }
  }
  EXPECT_EQ(devices, kThreads);
  EXPECT_EQ(shapes, kThreads);
  EXPECT_GT(periodic, 0u);
  EXPECT_EQ(framesAtDeinitialize, uint64_t{kThreads} * kFramesPerThread);
  LogResetForTests();
  SoftLogHostReset();
}

}  // namespace
