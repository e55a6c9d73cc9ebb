// Registration of the benchmark cases: each file registers its own cases, and
// main runs them in the order registered.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

// Registers `function(state, arguments...)` as one case, timed in
// microseconds per iteration.
template <typename Function, typename... Arguments>
void RegisterCase(const std::string& name, Function function, Arguments... arguments) {
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
    function(state, arguments...);
  })->Unit(benchmark::kMicrosecond);
}

void RegisterComposeBenchmarks();
void RegisterRefusedComposeBenchmarks();
void RegisterLibyuvBenchmarks();  // built only when libyuv is installed
void RegisterFfmpegBenchmarks();  // built only when libavfilter is installed
void RegisterFillBenchmarks();
void RegisterRowMapBenchmarks();
