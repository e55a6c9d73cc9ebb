// The built-in pair of eye pictures: each eye in its own colour with a large
// L or R, the eye's name, a circle that shows the vertical squeeze as an
// ellipse, stripes 40 rows high, and a ruler down the left edge with a tick
// every 10 rows and the row number every 100, so any row of the composed
// frame can be traced to its source row.
#pragma once

#include <cstdint>

#include "tools/common/png_write.h"

constexpr uint32_t TEST_CARD_WIDTH = 1280;
constexpr uint32_t TEST_CARD_HEIGHT = 720;

enum TestCardEye : uint32_t { TEST_CARD_LEFT = 0, TEST_CARD_RIGHT = 1 };

// One eye's card of `width` x `height` pixels (any size; drawing is clipped).
RgbImage MakeTestCard(TestCardEye eye, uint32_t width, uint32_t height);
