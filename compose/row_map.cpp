#include "compose/row_map.h"

static uint32_t g_rowMap[ROW_MAP_CAPACITY];
static RowMapKey g_rowMapKey;
static uint32_t g_rowMapBuilds;

// Entries first .. first + rows - 1 sample `count` source rows evenly.
static void FillHalf(uint32_t* map, uint32_t first, uint32_t rows, uint32_t count) {
  uint32_t accumulator = 0;
  for (uint32_t i = 0; i < rows; ++i) {
    map[first + i] = accumulator / rows;
    accumulator += count;
  }
}

void BuildRowMap(uint32_t* map, uint32_t height, uint32_t capacity, uint32_t top, uint32_t middle,
                 uint32_t bottom) {
  const uint32_t count = height < capacity ? height : capacity;
  for (uint32_t r = 0; r < count; ++r) map[r] = 0;
  // Summed wide so that huge band heights cannot wrap round to a small total.
  const uint64_t total = uint64_t{top} + middle + bottom;
  if (total >= count) return;
  const uint32_t free = count - static_cast<uint32_t>(total);
  const uint32_t upperRows = free / 2;
  const uint32_t lowerRows = free - upperRows;
  FillHalf(map, top, upperRows, count);
  FillHalf(map, top + upperRows + middle, lowerRows, count);
}

static bool SameKey(const RowMapKey& a, const RowMapKey& b) {
  return a.topBlackLines == b.topBlackLines && a.bottomBlackLines == b.bottomBlackLines &&
         a.midBlackLines == b.midBlackLines && a.height == b.height && a.top == b.top &&
         a.left == b.left;
}

const uint32_t* PrepareRowMap(const RowMapKey& key) {
  if (!SameKey(key, g_rowMapKey)) {
    BuildRowMap(g_rowMap, key.height, ROW_MAP_CAPACITY, key.topBlackLines, key.midBlackLines,
                key.bottomBlackLines);
    ++g_rowMapBuilds;
  }
  g_rowMapKey = key;
  return g_rowMap;
}

const uint32_t* CurrentRowMap() { return g_rowMap; }
RowMapKey CurrentRowMapKey() { return g_rowMapKey; }
uint32_t RowMapBuildCount() { return g_rowMapBuilds; }
