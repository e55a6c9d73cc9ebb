// The over/under composition through the display hook, beside one memcpy of
// the same frame: the composition reads about one frame and writes one, so the
// copy is its floor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_frames.h"
#include "bench/bench_registry.h"
#include "compose/row_map.h"
#include "hooks/hooks.h"

namespace {

void BenchMemcpy(benchmark::State& state, FrameSize size) {
  const size_t bytes = FrameBytes(size);
  std::vector<uint8_t> source(bytes, 1);
  std::vector<uint8_t> destination(bytes, 2);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), bytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BenchCompose(benchmark::State& state, FrameSize size, Bands bands, uint32_t leftOnTop) {
  EyePair pair = CreateEyePair(size);
  LoadSlot(0, leftOnTop, bands);
  // The first frame builds the row map; the timed frames reuse it.
  if (ZQK_DD8PreDisplay(0, 0, &pair.device, pair.left, pair.right) != 0) {
    state.SkipWithError("the display hook refused the frame");
  }
  const uint32_t buildsBefore = RowMapBuildCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZQK_DD8PreDisplay(0, 0, &pair.device, pair.left, pair.right));
    benchmark::ClobberMemory();
  }
  state.counters["rebuilds_per_frame"] =
      benchmark::Counter(RowMapBuildCount() - buildsBefore, benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes(size)));
  state.SetLabel(MemcpyReference(size));
  DestroyEyePair(pair);
}

// The same frame on a device that refuses copies within one surface, as
// runtimes that keep the reference's rules do: the first image then moves
// under a lock or, where the surface does not lock, through a temporary
// surface. Measured against the frame on the device that takes the copies.
void BenchComposeRefused(benchmark::State& state, FrameSize size, bool firstLocks) {
  EyePair pair = CreateEyePair(size);
  pair.device.refuseSameSurfaceCopies = true;
  pair.left->lockRefusal = firstLocks ? 0 : PLATFORM_D3DERR_INVALIDCALL;
  LoadSlot(0, 1, Bands{0, 0, 0});
  if (ZQK_DD8PreDisplay(0, 0, &pair.device, pair.left, pair.right) != 0) {
    state.SkipWithError("the display hook refused the frame");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZQK_DD8PreDisplay(0, 0, &pair.device, pair.left, pair.right));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes(size)));
  state.SetLabel("ref=compose/" + SizeName(size) + "/bands:0-0-0/left_on_top:1");
  DestroyEyePair(pair);
}

std::string BandsName(Bands bands) {
  return std::to_string(bands.top) + "-" + std::to_string(bands.middle) + "-" +
         std::to_string(bands.bottom);
}

}  // namespace

void RegisterComposeBenchmarks() {
  constexpr Bands kBandSets[] = {{0, 0, 0}, {0, 45, 0}, {10, 20, 10}};
  for (const FrameSize size : kFrameSizes) {
    RegisterCase("memcpy/" + SizeName(size), BenchMemcpy, size);
    for (const Bands bands : kBandSets) {
      for (const uint32_t leftOnTop : {0u, 1u}) {
        RegisterCase("compose/" + SizeName(size) + "/bands:" + BandsName(bands) +
                         "/left_on_top:" + std::to_string(leftOnTop),
                     BenchCompose, size, bands, leftOnTop);
      }
    }
    RegisterCase("compose_refused/" + SizeName(size) + "/under_lock", BenchComposeRefused, size,
                 true);
    RegisterCase("compose_refused/" + SizeName(size) + "/on_device", BenchComposeRefused, size,
                 false);
  }
}
