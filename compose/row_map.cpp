#include "compose/row_map.h"

#include <atomic>

#include "platform/spin_lock.h"

namespace {

struct CachedRowMap {
  RowMapKey key;
  uint32_t readers;   // compositions reading the map now
  uint32_t lastLent;  // the cache's clock when it was last lent
  bool built;         // the map holds the key's rows
  uint32_t map[ROW_MAP_CAPACITY];
};

// Guards every entry's key, readers, lastLent and built; an entry's map is
// written only by the one call that took it with no readers and before it is
// marked built, and read only while lent.
SpinLock g_cacheLock;
CachedRowMap g_cache[ROW_MAP_CACHE_ENTRIES];
uint32_t g_cacheClock;
std::atomic<uint32_t> g_rowMapBuilds;

// Entries first .. first + rows - 1 sample `count` source rows evenly.
void FillHalf(uint32_t* map, uint32_t first, uint32_t rows, uint32_t count) {
  uint32_t accumulator = 0;
  for (uint32_t i = 0; i < rows; ++i) {
    map[first + i] = accumulator / rows;
    accumulator += count;
  }
}

bool SameKey(const RowMapKey& a, const RowMapKey& b) {
  return a.topBlackLines == b.topBlackLines && a.bottomBlackLines == b.bottomBlackLines &&
         a.midBlackLines == b.midBlackLines && a.height == b.height && a.top == b.top &&
         a.left == b.left;
}

// The entry built for `key`, or ROW_MAP_CACHE_ENTRIES. The lock is held.
uint32_t FindBuiltEntry(const RowMapKey& key) {
  for (uint32_t i = 0; i < ROW_MAP_CACHE_ENTRIES; ++i) {
    if (g_cache[i].built && SameKey(g_cache[i].key, key)) return i;
  }
  return ROW_MAP_CACHE_ENTRIES;
}

// The entry nobody reads that was lent least recently (never-built entries
// have lastLent 0), or ROW_MAP_CACHE_ENTRIES. The lock is held.
uint32_t FindFreeEntry() {
  uint32_t found = ROW_MAP_CACHE_ENTRIES;
  for (uint32_t i = 0; i < ROW_MAP_CACHE_ENTRIES; ++i) {
    if (g_cache[i].readers != 0) continue;
    if (found == ROW_MAP_CACHE_ENTRIES || g_cache[i].lastLent < g_cache[found].lastLent) found = i;
  }
  return found;
}

void BuildForKey(const RowMapKey& key, uint32_t* map) {
  BuildRowMap(map, key.height, ROW_MAP_CAPACITY, key.topBlackLines, key.midBlackLines,
              key.bottomBlackLines);
  g_rowMapBuilds.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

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

RowMapLoan BorrowRowMap(const RowMapKey& key) {
  AcquireSpinLock(&g_cacheLock);
  uint32_t entry = FindBuiltEntry(key);
  const bool found = entry != ROW_MAP_CACHE_ENTRIES;
  if (!found) entry = FindFreeEntry();
  if (entry == ROW_MAP_CACHE_ENTRIES) {
    ReleaseSpinLock(&g_cacheLock);
    return RowMapLoan{nullptr, entry};
  }
  CachedRowMap& cached = g_cache[entry];
  ++cached.readers;
  cached.lastLent = ++g_cacheClock;
  if (!found) {
    // Taken with no readers: nobody else sees it until it is marked built.
    cached.built = false;
    cached.key = key;
  }
  ReleaseSpinLock(&g_cacheLock);
  if (found) return RowMapLoan{cached.map, entry};

  // Built outside the lock, so other threads' frames do not wait for it.
  BuildForKey(key, cached.map);
  AcquireSpinLock(&g_cacheLock);
  cached.built = true;
  ReleaseSpinLock(&g_cacheLock);
  return RowMapLoan{cached.map, entry};
}

void ReturnRowMap(const RowMapLoan& loan) {
  if (loan.map == nullptr) return;
  AcquireSpinLock(&g_cacheLock);
  --g_cache[loan.entry].readers;
  ReleaseSpinLock(&g_cacheLock);
}

void BuildOwnRowMap(const RowMapKey& key, uint32_t* map) { BuildForKey(key, map); }

uint32_t RowMapBuildCount() { return g_rowMapBuilds.load(std::memory_order_relaxed); }

bool RowMapCached(const RowMapKey& key) {
  AcquireSpinLock(&g_cacheLock);
  const bool cached = FindBuiltEntry(key) != ROW_MAP_CACHE_ENTRIES;
  ReleaseSpinLock(&g_cacheLock);
  return cached;
}
