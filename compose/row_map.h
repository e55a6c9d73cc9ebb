// The row map: for each destination row of the over/under frame, the source
// row (counted from the top of the source rectangle) it takes. Built once and
// kept while the frame's height, bands and first-rectangle origin stay the same.
#pragma once

#include <cstdint>

constexpr uint32_t ROW_MAP_CAPACITY = 4096;

// What the map was last built for, compared field by field in this order.
struct RowMapKey {
  uint32_t topBlackLines;
  uint32_t bottomBlackLines;
  uint32_t midBlackLines;
  uint32_t height;
  uint32_t top;   // first rectangle's top
  uint32_t left;  // first rectangle's left
};

// Fills `map` for a frame of `height` rows (clamped to `capacity`) with bands
// of `top`, `middle` and `bottom` rows: band rows map to 0, the upper image's
// n rows and the lower image's l rows each sample the full height evenly from
// row 0 down (entry i of a half is floor(i x count / rows of that half)).
// Entries from the clamped count on keep their contents.
void BuildRowMap(uint32_t* map, uint32_t height, uint32_t capacity, uint32_t top, uint32_t middle,
                 uint32_t bottom);

// Makes the shared map match `key`, rebuilding it only when the key differs
// from the stored one, then stores `key`. Returns the map.
const uint32_t* PrepareRowMap(const RowMapKey& key);

// The shared map and its key as they stand, and how many times the map has
// been rebuilt since the module was loaded.
const uint32_t* CurrentRowMap();
RowMapKey CurrentRowMapKey();
uint32_t RowMapBuildCount();
