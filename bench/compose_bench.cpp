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
#include "log/log.h"

namespace {

std::string BandsName(Bands bands) {
  return std::to_string(bands.top) + "-" + std::to_string(bands.middle) + "-" +
         std::to_string(bands.bottom);
}

// One frame outside the timing, so that the row map is built and a refused
// frame is reported rather than timed.
void ComposeFirstFrame(benchmark::State& state, EyePair* pair) {
  if (ZQK_DD8PreDisplay(0, 0, &pair->device, pair->left, pair->right) != 0) {
    state.SkipWithError("the display hook refused the frame");
  }
}

void TimeFrames(benchmark::State& state, EyePair* pair) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZQK_DD8PreDisplay(0, 0, &pair->device, pair->left, pair->right));
    benchmark::ClobberMemory();
  }
}

void TimeDisplayHook(benchmark::State& state, EyePair* pair) {
  ComposeFirstFrame(state, pair);
  TimeFrames(state, pair);
}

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
  ComposeFirstFrame(state, &pair);
  const uint32_t buildsBefore = RowMapBuildCount();
  TimeFrames(state, &pair);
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
enum class RefusedWay {
  kUnderLock,       // two render targets that lock: the second eye copied by the device
  kUnderBothLocks,  // the second eye an image surface, read under its lock
  kOnDevice,        // a render target that does not lock
};

void BenchComposeRefused(benchmark::State& state, FrameSize size, RefusedWay way, Bands bands) {
  EyePair pair = CreateEyePair(size);
  pair.device.refuseSameSurfaceCopies = true;
  pair.left->lockRefusal = way == RefusedWay::kOnDevice ? PLATFORM_D3DERR_INVALIDCALL : 0;
  if (way == RefusedWay::kUnderBothLocks) pair.right->pool = PLATFORM_POOL_SYSTEMMEM;
  LoadSlot(0, 1, bands);
  TimeDisplayHook(state, &pair);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes(size)));
  state.SetLabel("ref=compose/" + SizeName(size) + "/bands:" + BandsName(bands) + "/left_on_top:1");
  DestroyEyePair(pair);
}

// The same frame with the log off and on: on, each frame is timed, its
// shape looked up and counted, and a summary written every ten seconds.
void BenchComposeLogged(benchmark::State& state, FrameSize size, bool logOn) {
  SoftLogHostReset();
  LogResetForTests();
  if (logOn) SoftEnvironmentSet("ZQK60OU_DD8_LOG", "C:\\users");
  EyePair pair = CreateEyePair(size);
  LoadSlot(0, 1, Bands{10, 20, 10});
  if (LogIsOn() != logOn) state.SkipWithError("the log is not as asked");
  TimeDisplayHook(state, &pair);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes(size)));
  DestroyEyePair(pair);
  LogResetForTests();
  SoftLogHostReset();
}

}  // namespace

void RegisterComposeBenchmarks() {
  constexpr Bands kBandSets[] = {{0, 0, 0}, {0, 45, 0}, {10, 20, 10}};
  // A frame small enough that what the log adds to each call shows.
  for (const bool logOn : {false, true}) {
    RegisterCase(std::string("compose_log/64x48") + (logOn ? "/log:on" : "/log:off"),
                 BenchComposeLogged, FrameSize{64, 48}, logOn);
  }
  for (const FrameSize size : kFrameSizes) {
    RegisterCase("memcpy/" + SizeName(size), BenchMemcpy, size);
    for (const bool logOn : {false, true}) {
      RegisterCase("compose_log/" + SizeName(size) + (logOn ? "/log:on" : "/log:off"),
                   BenchComposeLogged, size, logOn);
    }
    for (const Bands bands : kBandSets) {
      for (const uint32_t leftOnTop : {0u, 1u}) {
        RegisterCase("compose/" + SizeName(size) + "/bands:" + BandsName(bands) +
                         "/left_on_top:" + std::to_string(leftOnTop),
                     BenchCompose, size, bands, leftOnTop);
      }
    }
    // The empty slot keeps its names; a slot with bands adds them.
    for (const Bands bands : kBandSets) {
      const std::string suffix =
          bands.top + bands.middle + bands.bottom == 0 ? "" : "/bands:" + BandsName(bands);
      RegisterCase("compose_refused/" + SizeName(size) + "/under_lock" + suffix,
                   BenchComposeRefused, size, RefusedWay::kUnderLock, bands);
      RegisterCase("compose_refused/" + SizeName(size) + "/under_both_locks" + suffix,
                   BenchComposeRefused, size, RefusedWay::kUnderBothLocks, bands);
      RegisterCase("compose_refused/" + SizeName(size) + "/on_device" + suffix, BenchComposeRefused,
                   size, RefusedWay::kOnDevice, bands);
    }
  }
}
