/*
 * Puts the medians of one benchmark run into words; both ratios divide by the same frame without
 * the hook, so the cost of the hook and that of the plain copy can be set side by side.
 */
#include "tools/display_check/bench_figures.h"

std::string BenchKindName(uint32_t samples) {
  // A count of 4 gives "4x-multisampled", hyphenated so that the kind stays one word of the line.
  return samples == 0 ? "plain" : std::to_string(samples) + "x-multisampled";
}

std::vector<std::string> BenchLines(const BenchFigures& f) {
  const auto ms = [&](int64_t ticks) { return TicksAsMilliseconds(ticks, f.frequency); };
  const std::string run = "bench " + std::to_string(f.width) + "x" + std::to_string(f.height) +
                          " " + BenchKindName(f.samples);
  const std::string cpu = run + " cpu " + std::to_string(f.cpuMs) + " ms";
  return {
      cpu + ": with " + ms(f.frameWithHook) + " ms, without " + ms(f.frameWithoutHook) +
          " ms, hook " + ms(f.hookCall) + " ms, ratio " +
          RatioText(f.frameWithHook, f.frameWithoutHook),
      cpu + " copy: with " + ms(f.frameWithCopy) + " ms, without " + ms(f.frameWithoutHook) +
          " ms, copy " + ms(f.copyCall) + " ms, ratio " +
          RatioText(f.frameWithCopy, f.frameWithoutHook),
      run + " scene: " + ms(f.scene) + " ms",
  };
}
