// The over/under composition through the display hook in place (on a runtime
// that copies within one surface), beside one memcpy of the same frame: the
// composition reads about one frame and writes one, so the copy is its floor.
// The software device's copies within one surface are memmoves and its clear
// is a memset, so the time is the plug-in's at the floor's speed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_frames.h"
#include "bench/bench_registry.h"
#include "bench/bench_ways.h"
#include "log/log.h"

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
  TimeFramesByWay(state, &pair, 0, WAY_IN_PLACE);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes(size)));
  state.SetLabel(WayLabel(WAY_IN_PLACE, MemcpyName(size)));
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
  TimeFramesByWay(state, &pair, 0, WAY_IN_PLACE);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes(size)));
  state.SetLabel(WayLabel(WAY_IN_PLACE, size.height >= 720 ? MemcpyName(size) : ""));
  DestroyEyePair(pair);
  LogResetForTests();
  SoftLogHostReset();
}

}  // namespace

void RegisterComposeBenchmarks() {
  // A frame small enough that what the log adds to each call shows.
  for (const bool logOn : {false, true}) {
    RegisterCase(std::string("compose_log/64x48") + (logOn ? "/log:on" : "/log:off"),
                 BenchComposeLogged, FrameSize{64, 48}, logOn);
  }
  for (const FrameSize size : kFrameSizes) {
    RegisterCase(MemcpyName(size), BenchMemcpy, size);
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
  }
}
