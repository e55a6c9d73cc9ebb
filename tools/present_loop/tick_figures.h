// Figures from QueryPerformanceCounter ticks, kept as integers until
// printed: a Direct3D 8 device made without D3DCREATE_FPU_PRESERVE leaves
// the thread's FPU in single precision, where a double of microseconds since
// the start resolves only about 0.1 ms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The middle value (the mean of the two middle ones, rounded down, for an
// even count); 0 for none.
int64_t MedianTicks(std::vector<int64_t> samples);

// Milliseconds with two decimals, rounded to the nearest ("12.35"); a
// negative count prints as 0.
std::string TicksAsMilliseconds(int64_t ticks, int64_t frequency);

// numerator / denominator with three decimals, rounded ("1.066"); "-" for a
// denominator of 0.
std::string RatioText(int64_t numerator, int64_t denominator);
