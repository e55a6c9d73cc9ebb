/*
 * Divides the rows that the three bands leave between two images.
 */
#include "compose/layout.h"

OverUnderLayout ComputeOverUnderLayout(uint32_t height, uint32_t top, uint32_t middle,
                                       uint32_t bottom) {
  OverUnderLayout layout{};
  layout.imageRows = height - top - middle - bottom;
  // Of an odd count the lower image takes the extra row: 1035 gives 517 and 518.
  layout.upperRows = layout.imageRows / 2;
  layout.lowerRows = layout.imageRows - layout.upperRows;
  layout.middleStart = top + layout.upperRows;
  layout.lowerStart = layout.middleStart + middle;
  layout.bottomStart = height - bottom;
  return layout;
}
