// Where each part of the over/under frame lies, in rows from the top of the
// frame.
#pragma once

#include <cstdint>

struct OverUnderLayout {
  uint32_t imageRows;    // h: rows left for the two images
  uint32_t upperRows;    // n = h / 2, rows of the upper image (from row T)
  uint32_t lowerRows;    // l = h - n, rows of the lower image
  uint32_t middleStart;  // T + n, first row of the middle band
  uint32_t lowerStart;   // T + n + M, first row of the lower image
  uint32_t bottomStart;  // H - Bm, first row of the bottom band
};

// The layout of a frame of `height` rows with the three bands. The bands must
// fit: top + middle + bottom <= height.
OverUnderLayout ComputeOverUnderLayout(uint32_t height, uint32_t top, uint32_t middle,
                                       uint32_t bottom);
