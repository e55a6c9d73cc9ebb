// The present-loop benchmark's figures and the lines it prints from them.
// Times stay in QueryPerformanceCounter ticks, integers, until printed: a
// Direct3D 8 device made without D3DCREATE_FPU_PRESERVE leaves the thread's
// FPU in single precision, where a double of microseconds since the start
// resolves only about 0.1 ms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Medians of one run, in ticks.
struct BenchFigures {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t samples = 0;  // the back buffer's multisample type, 0 plain
  uint32_t cpuMs = 0;
  int64_t frequency = 1;  // ticks a second
  int64_t frameWithHook = 0;
  int64_t frameWithoutHook = 0;
  int64_t hookCall = 0;
  int64_t frameWithCopy = 0;
  int64_t copyCall = 0;
  int64_t scene = 0;
};

// The middle value (the mean of the two middle ones, rounded down, for an
// even count); 0 for none.
int64_t MedianTicks(std::vector<int64_t> samples);

// Milliseconds with two decimals, rounded to the nearest ("12.35"); a
// negative count prints as 0.
std::string TicksAsMilliseconds(int64_t ticks, int64_t frequency);

// numerator / denominator with three decimals, rounded ("1.066"); "-" for a
// denominator of 0.
std::string RatioText(int64_t numerator, int64_t denominator);

// "plain", or "4x-multisampled".
std::string BenchKindName(uint32_t samples);

// The three lines of a run, in this order:
//   bench WxH KIND cpu N ms: with W.WW ms, without O.OO ms, hook H.HH ms, ratio R.RRR
//   bench WxH KIND cpu N ms copy: with C.CC ms, without O.OO ms, copy K.KK ms, ratio R.RRR
//   bench WxH KIND scene: S.SS ms
std::vector<std::string> BenchLines(const BenchFigures& figures);
