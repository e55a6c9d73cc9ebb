// Runs every benchmark case of the plug-in on the software host.
#include <benchmark/benchmark.h>

#include "bench/bench_registry.h"

int main(int argc, char** argv) {
  RegisterComposeBenchmarks();
  RegisterRefusedComposeBenchmarks();
#if defined(ZQK_HAVE_LIBYUV)
  RegisterLibyuvBenchmarks();
#endif
#if defined(ZQK_HAVE_FFMPEG)
  RegisterFfmpegBenchmarks();
#endif
  RegisterFillBenchmarks();
  RegisterRowMapBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
