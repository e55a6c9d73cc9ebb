// Once the row map is built, a composed frame is only row copies and band
// fills: nothing is allocated on the heap, and frames that alternate between
// slots never rebuild a map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "compose/row_map.h"
#include "hooks/hooks.h"
#include "log/log.h"
#include "platform/software/software_host.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/slot_registry.h"

namespace {

constexpr uint32_t kX8R8G8B8 = 22;

struct Layout {
  uint32_t leftOnTop;
  uint32_t top;
  uint32_t middle;
  uint32_t bottom;
};

// Loads a slot from the software registry through the initialise hook.
void LoadSlot(uint32_t slot, const Layout& layout) {
  StoreSlotSettings(slot, layout.leftOnTop, layout.top, layout.middle, layout.bottom);
  ASSERT_EQ(ZQK_DD8PostInitialize(0, slot, 0, 0, 0), RESULT_OK);
}

struct Frame {
  PlatformSurface* left;
  PlatformSurface* right;
  PlatformDevice device;
};

Frame CreateFrame(uint32_t width, uint32_t height) {
  return Frame{
      SoftSurfaceCreate(kX8R8G8B8, width, height), SoftSurfaceCreate(kX8R8G8B8, width, height), {}};
}

void DestroyFrame(Frame& frame) {
  SoftSurfaceDestroy(frame.left);
  SoftSurfaceDestroy(frame.right);
}

int32_t Display(Frame& frame, uint32_t slot) {
  return ZQK_DD8PreDisplay(0, slot, &frame.device, frame.left, frame.right);
}

// Every test starts from an empty registry and all-zero slots.
void ResetSettings() {
  SoftRegistryClear();
  ResetSlotSettings();
}

// Without this the zero counts below would prove nothing.
TEST(SteadyFrame, CounterSeesEveryKindOfAllocation) {
  const uint64_t before = HeapAllocationCount();
  void* volatile raw = std::malloc(16);
  std::free(raw);
  int* volatile single = new int(1);
  delete single;
  int* volatile nothrow = new (std::nothrow) int[4];
  delete[] nothrow;
  std::vector<int> vector(100);
  EXPECT_GE(HeapAllocationCount() - before, 4u);
}

TEST(SteadyFrame, ComposedFrameAllocatesNothingOnceTheMapIsBuilt) {
  ResetSettings();
  const Layout layouts[] = {{0, 0, 0, 0},  {1, 0, 0, 0},    {0, 0, 45, 0},
                            {1, 0, 45, 0}, {0, 10, 20, 10}, {1, 10, 20, 10}};
  Frame frame = CreateFrame(1920, 1080);
  // Also on a device that refuses copies within one surface: the rows then
  // move under a lock, or, where the surface does not lock, through a
  // temporary render target, and the bands come from a black temporary
  // surface; temporaries are the runtime's to allocate. And with both eyes
  // multisampled, composed in temporaries too.
  struct Runtime {
    bool refuseSameSurfaceCopies;
    int32_t lockRefusal;
    uint32_t multiSampleType;
  };
  const Runtime runtimes[] = {
      {false, 0, 0}, {true, 0, 0}, {true, PLATFORM_D3DERR_INVALIDCALL, 0}, {true, 0, 4}};
  for (const Runtime& runtime : runtimes) {
    frame.device.refuseSameSurfaceCopies = runtime.refuseSameSurfaceCopies;
    frame.device.multisampleTypesOffered = 1u << 4;
    frame.left->lockRefusal = runtime.lockRefusal;
    SoftSurfaceSetMultisample(frame.left, runtime.multiSampleType, false, false);
    SoftSurfaceSetMultisample(frame.right, runtime.multiSampleType, false, false);
    for (const Layout& layout : layouts) {
      LoadSlot(0, layout);
      const int32_t result = RESULT_OK;
      ASSERT_EQ(Display(frame, 0), result);
      const uint64_t allocations = HeapAllocationCount();
      const uint32_t builds = RowMapBuildCount();
      EXPECT_EQ(Display(frame, 0), result);
      EXPECT_EQ(HeapAllocationCount() - allocations, 0u)
          << "LeftOnTop " << layout.leftOnTop << ", bands " << layout.top << "/" << layout.middle
          << "/" << layout.bottom << ", refusing " << runtime.refuseSameSurfaceCopies
          << ", lock refusal " << runtime.lockRefusal << ", samples " << runtime.multiSampleType;
      EXPECT_EQ(RowMapBuildCount(), builds);
    }
  }
  DestroyFrame(frame);
}

TEST(SteadyFrame, AlternatingSlotsRebuildNothing) {
  ResetSettings();
  struct Case {
    Layout second;
    uint32_t rebuildsPerFrame;
  };
  const Layout first{1, 0, 45, 0};
  // Which eye goes on top is not part of the key, and two slots with
  // different bands each keep a map of their own in the cache.
  const Case cases[] = {{{1, 0, 45, 0}, 0}, {{0, 0, 45, 0}, 0}, {{1, 10, 20, 10}, 0}};
  Frame frame = CreateFrame(640, 480);
  for (const Case& c : cases) {
    LoadSlot(0, first);
    LoadSlot(1, c.second);
    ASSERT_EQ(Display(frame, 1), RESULT_OK);
    const uint32_t builds = RowMapBuildCount();
    const uint64_t allocations = HeapAllocationCount();
    constexpr uint32_t kFrames = 8;
    for (uint32_t i = 0; i < kFrames; ++i) EXPECT_EQ(Display(frame, i % 2), RESULT_OK);
    EXPECT_EQ(RowMapBuildCount() - builds, c.rebuildsPerFrame * kFrames)
        << "second slot bands " << c.second.top << "/" << c.second.middle << "/" << c.second.bottom
        << ", LeftOnTop " << c.second.leftOnTop;
    // A rebuild writes the static map in place: still nothing allocated.
    EXPECT_EQ(HeapAllocationCount() - allocations, 0u);
  }
  DestroyFrame(frame);
}

// With the log on, the display hooks write a device's line, a shape's line,
// a failure and the summaries from fixed tables and a buffer on the stack.
TEST(SteadyFrame, TheLogAllocatesNothingInTheDisplayHooks) {
  ResetSettings();
  SoftLogHostReset();
  LogResetForTests();
  SoftEnvironmentSet("ZQK60OU_DD8_LOG", "C:\\users");
  SoftClockSet(1000000, 10);
  LoadSlot(0, Layout{1, 10, 20, 10});
  ASSERT_TRUE(LogIsOn());
  ASSERT_EQ(SoftFileCount(), 1u);
  Frame frame = CreateFrame(640, 480);
  Frame other = CreateFrame(320, 240);
  other.device.refuseSameSurfaceCopies = true;
  other.device.refuseTemporarySurfaces = true;
  other.device.refuseTemporaryRenderTargets = true;
  size_t bytesBefore = 0;
  SoftFileBytes(0, &bytesBefore);

  const uint64_t allocations = HeapAllocationCount();
  EXPECT_EQ(Display(frame, 0), RESULT_OK);  // a device and a shape
  EXPECT_EQ(Display(frame, 0), RESULT_OK);
  EXPECT_EQ(Display(other, 0), RESULT_OK);
  other.left->lockRefusal = PLATFORM_D3DERR_INVALIDCALL;
  EXPECT_EQ(Display(other, 0), RESULT_BAD_CALL);  // a failure
  SoftClockAdvance(20000000);
  EXPECT_EQ(Display(frame, 0), RESULT_OK);  // the periodic summaries
  EXPECT_EQ(ZQK_DD8PreDeinitialize(), RESULT_OK);
  EXPECT_EQ(HeapAllocationCount() - allocations, 0u);

  size_t bytesAfter = 0;
  SoftFileBytes(0, &bytesAfter);
  EXPECT_GT(bytesAfter, bytesBefore + 600) << "the lines were written";
  EXPECT_TRUE(LogIsOn());
  DestroyFrame(frame);
  DestroyFrame(other);
  LogResetForTests();
  SoftLogHostReset();
}

}  // namespace
