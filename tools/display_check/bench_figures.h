// The present-loop benchmark's figures and the lines it prints from them.
// Times stay in ticks until printed (tick_figures.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/present_loop/tick_figures.h"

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

// "plain", or "4x-multisampled".
std::string BenchKindName(uint32_t samples);

// The three lines of a run, in this order:
//   bench WxH KIND cpu N ms: with W.WW ms, without O.OO ms, hook H.HH ms, ratio R.RRR
//   bench WxH KIND cpu N ms copy: with C.CC ms, without O.OO ms, copy K.KK ms, ratio R.RRR
//   bench WxH KIND scene: S.SS ms
std::vector<std::string> BenchLines(const BenchFigures& figures);
