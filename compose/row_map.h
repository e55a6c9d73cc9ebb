// The row map: for each destination row of the over/under frame, the source
// row (counted from the top of the source rectangle) it takes. Maps are kept
// in a small cache by what they were built for, so a steady frame rebuilds
// nothing, and each composition reads one map, built for its own frame, from
// start to end whatever compositions on other threads do meanwhile.
#pragma once

#include <cstdint>

constexpr uint32_t ROW_MAP_CAPACITY = 4096;

// Maps kept at once: one for each slot's layout.
constexpr uint32_t ROW_MAP_CACHE_ENTRIES = 4;

// What a map is built for, compared field by field in this order.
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

// A cached map lent to one composition: no other call rebuilds it until it
// is handed back.
struct RowMapLoan {
  const uint32_t* map;  // null when every cache entry is lent out
  uint32_t entry;
};

// The cached map for `key`, built first if the cache does not hold it (in
// the entry least recently lent that no composition is reading). A null map
// means every entry is being read by other compositions: the caller builds
// its own.
RowMapLoan BorrowRowMap(const RowMapKey& key);

// Ends a loan from BorrowRowMap; nothing for a loan without a map.
void ReturnRowMap(const RowMapLoan& loan);

// Builds a map the caller keeps, counted as a rebuild like a cache entry's.
void BuildOwnRowMap(const RowMapKey& key, uint32_t* map);

// How many maps have been built since the module was loaded.
uint32_t RowMapBuildCount();

// True when the cache holds a map built for `key`.
bool RowMapCached(const RowMapKey& key);
