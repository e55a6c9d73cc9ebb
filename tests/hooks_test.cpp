// The hooks as the host calls them.
#include "hooks/hooks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/software/software_host.h"
#include "settings/slot_settings.h"
#include "tests/support/reference_frame.h"
#include "tests/support/test_surfaces.h"

namespace {

// Direct3D's number for D3DFMT_X8R8G8B8, four bytes a pixel.
constexpr uint32_t kX8R8G8B8 = 22;

TEST(FixedHooks, AnswerWithTheirConstants) {
  // The array type pins the signature as well: a hook that gained a parameter would no longer
  // compile here.
  int32_t (*const success[])() = {ZQK_DD8PreDeinitialize, ZQK_DD8PreStart,    ZQK_DD8PostStart,
                                  ZQK_DD8PostQueue,       ZQK_DD8PostDisplay, ZQK_DD8PrePause,
                                  ZQK_DD8PostPause,       ZQK_DD8Configure};
  for (auto hook : success) EXPECT_EQ(hook(), RESULT_OK);
  int32_t (*const interlace[])() = {ZQK_DD8InterlaceStart, ZQK_DD8InterlaceStop,
                                    ZQK_DD8InterlaceReversed};
  for (auto hook : interlace) EXPECT_EQ(hook(), RESULT_INTERLACE);
}

TEST(FixedHooks, PreQueueClearsTheValueItIsPointedAt) {
  // Starts with all bits set, so clearing just part of the 32-bit value would fail. The null call
  // below shows that the pointer is optional.
  uint32_t value = 0xFFFFFFFF;
  EXPECT_EQ(ZQK_DD8PreQueue(1, 2, 3, 4, 5, 6, 7, &value), RESULT_OK);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(ZQK_DD8PreQueue(1, 2, 3, 4, 5, 6, 7, nullptr), RESULT_OK);
}

class DisplayHooks : public ::testing::Test {
 protected:
  // The registry and the slot settings outlive a test, so both are emptied first; otherwise a slot
  // loaded by one test would show in the next. Different seeds give the surfaces different
  // pictures, so an exchange of the eyes can be seen.
  void SetUp() override {
    SoftRegistryClear();
    ResetSlotSettings();
    first = SoftSurfaceCreate(kX8R8G8B8, 64, 48);
    second = SoftSurfaceCreate(kX8R8G8B8, 64, 48);
    FillPattern(first, 1);
    FillPattern(second, 2);
  }
  void TearDown() override {
    SoftSurfaceDestroy(first);
    SoftSurfaceDestroy(second);
  }
  PlatformDevice device{};
  PlatformSurface* first = nullptr;
  PlatformSurface* second = nullptr;
};

TEST_F(DisplayHooks, AnUninitialisedSlotPutsTheRightEyeOnTopWithoutBands) {
  // Both snapshots come before the call because the first surface is source and destination at
  // once: afterwards its original picture is gone.
  const SurfaceImage a = Snapshot(first);
  const SurfaceImage b = Snapshot(second);
  ASSERT_EQ(ZQK_DD8PreDisplay(0, 2, &device, first, second), RESULT_OK);
  const Rect whole{0, 0, 64, 48};
  EXPECT_EQ(FirstDifferentRow(first, ReferenceOverUnder(a, whole, b, whole, {0, 0, 0, 0}, true)),
            -1);
  EXPECT_TRUE(SameBytes(second, b));
}

TEST_F(DisplayHooks, FollowTheSlotsLoadedSettings) {
  SoftRegistrySetDword("SOFTWARE\\ZQK\\VANTREL\\ORKAS\\3", "LeftOnTop", 1);
  SoftRegistrySetDword("SOFTWARE\\ZQK\\VANTREL\\ORKAS\\3", "TopBlackLines", 2);
  SoftRegistrySetDword("SOFTWARE\\ZQK\\VANTREL\\ORKAS\\3", "MidBlackLines", 4);
  SoftRegistrySetDword("SOFTWARE\\ZQK\\VANTREL\\ORKAS\\3", "BottomBlackLines", 6);
  ASSERT_EQ(ZQK_DD8PostInitialize(0, 3, 0, 0, 0), RESULT_OK);
  const SurfaceImage a = Snapshot(first);
  const SurfaceImage b = Snapshot(second);
  // Taken after PostInitialize, whose opens must not count against the display call.
  const uint32_t opens = SoftRegistryTotalOpens();
  ASSERT_EQ(ZQK_DD8PreDisplay(0, 3, &device, first, second), RESULT_OK);
  EXPECT_EQ(SoftRegistryTotalOpens(), opens) << "display calls never read the registry";
  const Rect whole{0, 0, 64, 48};
  // The reference takes left-on-top, top, middle and bottom in that order. The three heights
  // differ, so mixing up two of them would fail.
  EXPECT_EQ(FirstDifferentRow(first, ReferenceOverUnder(a, whole, b, whole, {1, 2, 4, 6}, true)),
            -1);
}

TEST_F(DisplayHooks, RectVariantReadsTheSecondImageFromItsRectangle) {
  PlatformSurface* wide = SoftSurfaceCreate(kX8R8G8B8, 128, 48);
  FillPattern(wide, 3);
  const SurfaceImage a = Snapshot(first);
  const SurfaceImage b = Snapshot(wide);
  const Rect firstRect{0, 0, 64, 48};
  // The right edge is exclusive: columns 64 to 127, as wide as the first rectangle. Reading from
  // column 0 instead would give other pixels.
  const Rect secondRect{64, 0, 128, 48};
  ASSERT_EQ(ZQK_DD8PreDisplayRect(0, 0, &device, first, &firstRect, wide, &secondRect), RESULT_OK);
  EXPECT_EQ(FirstDifferentRow(first, ReferenceOverUnder(a, firstRect, b, secondRect, {}, true)),
            -1);
  EXPECT_EQ(firstRect.right, 64) << "rectangles are only read";
  SoftSurfaceDestroy(wide);
}

TEST_F(DisplayHooks, RejectionsLeaveBothSurfacesAlone) {
  PlatformSurface* shorter = SoftSurfaceCreate(kX8R8G8B8, 64, 40);
  FillPattern(shorter, 4);
  const SurfaceImage a = Snapshot(first);
  const SurfaceImage b = Snapshot(second);
  const SurfaceImage c = Snapshot(shorter);
  const Rect whole{0, 0, 64, 48};
  EXPECT_EQ(ZQK_DD8PreDisplay(0, 0, &device, first, shorter), RESULT_REJECTED);
  EXPECT_EQ(ZQK_DD8PreDisplay(0, 0, &device, nullptr, second), RESULT_REJECTED);
  EXPECT_EQ(ZQK_DD8PreDisplay(0, 0, &device, first, nullptr), RESULT_REJECTED);
  EXPECT_EQ(ZQK_DD8PreDisplayRect(0, 0, &device, first, &whole, nullptr, &whole), RESULT_REJECTED);
  EXPECT_EQ(ZQK_DD8PreDisplayRect(0, 0, &device, first, nullptr, second, &whole), RESULT_REJECTED);
  // Slot 3 works in a test above, so 4 is the first number past the end; 0xFFFFFFFF is -1 as
  // unsigned and would slip through a signed comparison. A bad slot answers with a different code
  // from a bad surface.
  for (uint32_t slot : {4u, 0xFFFFFFFFu}) {
    EXPECT_EQ(ZQK_DD8PreDisplay(0, slot, &device, first, second), RESULT_BAD_CALL);
    EXPECT_EQ(ZQK_DD8PreDisplayRect(0, slot, &device, first, &whole, second, &whole),
              RESULT_BAD_CALL);
  }
  EXPECT_TRUE(SameBytes(first, a));
  EXPECT_TRUE(SameBytes(second, b));
  EXPECT_TRUE(SameBytes(shorter, c));
  // Equal bytes alone could hide a copy that changed nothing; the zero count shows that no copy
  // was asked for before the refusal.
  EXPECT_EQ(device.copyCalls, 0u);
  SoftSurfaceDestroy(shorter);
}

TEST(ResultCodeToString, NamesEveryCode) {
  EXPECT_STREQ(ResultCodeToString(0), "RESULT_OK");
  EXPECT_STREQ(ResultCodeToString(1), "RESULT_REJECTED");
  EXPECT_STREQ(ResultCodeToString(5), "RESULT_INTERLACE");
  EXPECT_STREQ(ResultCodeToString(24), "RESULT_NOT_READ");
  EXPECT_STREQ(ResultCodeToString(0x00060001), "RESULT_BAD_CALL");
  EXPECT_STREQ(ResultCodeToString(0x00060013), "RESULT_LOCK_FAILED");
  // 2 lies between known codes: a number without a name gets a fixed text, not null.
  EXPECT_STREQ(ResultCodeToString(2), "RESULT_UNKNOWN");
}

}  // namespace
