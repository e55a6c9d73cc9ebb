// The over/under composition on the software host, through the composer and
// the display hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/compose_over_under.h"
#include "compose/row_map.h"
#include "hooks/hooks.h"
#include "platform/software/software_host.h"
#include "settings/slot_settings.h"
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
                   SoftSurfaceCreate(format, width, height, pitch), {}};
  FillPattern(pair.first, seed);
  FillPattern(pair.second, seed + 1000);
  return pair;
}

void Destroy(SurfacePair& pair) {
  SoftSurfaceDestroy(pair.first);
  SoftSurfaceDestroy(pair.second);
}

Rect Whole(const PlatformSurface* s) {
  return Rect{0, 0, int32_t(s->width), int32_t(s->height)};
}

int32_t Compose(SurfacePair& pair, const Rect& a, const Rect& b, const FrameSettings& s) {
  return ComposeOverUnder(&pair.device, pair.first, &a, pair.second, &b, s.leftOnTop, s.top,
                          s.middle, s.bottom);
}

// Composes in place and checks the first surface against the out-of-place
// model built from copies of both surfaces; the second must stay unchanged.
void ExpectMatchesReference(SurfacePair& pair, const Rect& a, const Rect& b,
                            const FrameSettings& s, const std::string& label) {
  const SurfaceImage first = Snapshot(pair.first);
  const SurfaceImage second = Snapshot(pair.second);
  ASSERT_EQ(Compose(pair, a, b, s), RESULT_OK) << label;
  const SurfaceImage expected = ReferenceOverUnder(first, a, second, b, s, true);
  EXPECT_EQ(FirstDifferentRow(pair.first, expected), -1) << label;
  EXPECT_TRUE(SameBytes(pair.second, second)) << label;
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
        {0, height - height / 2, 0, height / 2},       // bands fill the frame
        {0, height / 3, height / 3, height - 2 * (height / 3)},
        {0, height / 3, height / 3, height - 2 * (height / 3) - (height > 0 ? 1 : 0)},
        {0, 0, height - 1, 0},                         // one image row left
    };
    for (FrameSettings s : bands) {
      if (uint64_t{s.top} + s.middle + s.bottom > height) continue;
      for (uint32_t leftOnTop : {0u, 1u}) {
        s.leftOnTop = leftOnTop;
        FillPattern(pair.first, height * 7 + s.top);
        FillPattern(pair.second, height * 11 + s.bottom);
        const std::string label = "H=" + std::to_string(height) + " F=" + std::to_string(leftOnTop) +
                                  " T=" + std::to_string(s.top) + " M=" + std::to_string(s.middle) +
                                  " B=" + std::to_string(s.bottom);
        ExpectMatchesReference(pair, Whole(pair.first), Whole(pair.second), s, label);
      }
    }
    Destroy(pair);
  }
}
}  // namespace
