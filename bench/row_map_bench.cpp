// The row-map cost: frames that alternate between two slots. With the same
// key the map is built once; with different band heights every frame
// rebuilds it. The bare build is measured beside them.
#include <benchmark/benchmark.h>

#include "bench/bench_frames.h"
#include "bench/bench_registry.h"
#include "bench/bench_ways.h"
#include "compose/row_map.h"
#include "hooks/hooks.h"

namespace {

void BenchAlternatingSlots(benchmark::State& state, FrameSize size, Bands second) {
  EyePair pair = CreateEyePair(size);
  LoadSlot(0, 1, Bands{0, 45, 0});
  LoadSlot(1, 1, second);
  ComposeReport report{};
  // Slot 1 is composed last and the loop starts with slot 0, so with different bands even the
  // first timed frame needs a rebuild and the average comes to 1.
  if (!ComposedByWay(state, &pair, 0, WAY_IN_PLACE, &report) ||
      !ComposedByWay(state, &pair, 1, WAY_IN_PLACE, &report)) {
    // The early return has to free the surfaces itself.
    DestroyEyePair(pair);
    return;
  }
  const uint32_t buildsBefore = RowMapBuildCount();
  uint32_t slot = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZQK_DD8PreDisplay(0, slot, &pair.device, pair.left, pair.right));
    benchmark::ClobberMemory();
    // Flips between 0 and 1, so no two timed frames in a row use the same slot.
    slot ^= 1;
  }
  state.counters["rebuilds_per_frame"] =
      benchmark::Counter(RowMapBuildCount() - buildsBefore, benchmark::Counter::kAvgIterations);
  // The call count is that of slot 1, the one with the bands passed in as second.
  if (ComposedByWay(state, &pair, 1, WAY_IN_PLACE, &report)) CountCalls(state, report);
  state.SetLabel(WayLabel(WAY_IN_PLACE, MemcpyName(size)));
  DestroyEyePair(pair);
}

void BenchBuildRowMap(benchmark::State& state, FrameSize size) {
  static uint32_t map[ROW_MAP_CAPACITY];
  for (auto _ : state) {
    // The same bands as the second slot of slots_different_bands, so this time can be set against
    // the rebuild in those frames.
    BuildRowMap(map, size.height, ROW_MAP_CAPACITY, 10, 20, 10);
    benchmark::DoNotOptimize(map);
    benchmark::ClobberMemory();
  }
  // Names a memcpy case that is registered for the sizes in kFrameSizes, so the size should come
  // from there.
  state.SetLabel(MemcpyReference(size));
}

}  // namespace

void RegisterRowMapBenchmarks() {
  // Indices 1 and 2 are 1920x1080 and 3840x2160; reordering kFrameSizes would change the sizes
  // measured.
  for (const FrameSize size : {kFrameSizes[1], kFrameSizes[2]}) {
    // These bands must equal those BenchAlternatingSlots loads into slot 0, or the two slots no
    // longer share a key.
    RegisterCase("rowmap/" + SizeName(size) + "/slots_same_key", BenchAlternatingSlots, size,
                 Bands{0, 45, 0});
    RegisterCase("rowmap/" + SizeName(size) + "/slots_different_bands", BenchAlternatingSlots, size,
                 Bands{10, 20, 10});
    RegisterCase("rowmap/" + SizeName(size) + "/build_only", BenchBuildRowMap, size);
  }
}
