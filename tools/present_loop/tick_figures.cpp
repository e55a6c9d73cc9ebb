#include "tools/present_loop/tick_figures.h"

#include <algorithm>
#include <cstdio>

int64_t MedianTicks(std::vector<int64_t> samples) {
  if (samples.empty()) return 0;
  const size_t middle = samples.size() / 2;
  std::nth_element(samples.begin(), samples.begin() + middle, samples.end());
  const int64_t upper = samples[middle];
  if (samples.size() % 2 != 0) return upper;
  const int64_t lower = *std::max_element(samples.begin(), samples.begin() + middle);
  // Halves first: no sum to overflow.
  return lower / 2 + upper / 2 + (lower % 2 + upper % 2) / 2;
}

namespace {

// numerator x scale / denominator, rounded to the nearest, printed with
// `decimals` digits after the point (scale is 10 to that power times any
// unit change). The whole part is taken apart from the rest so that no
// product leaves 64 bits (i686 has no 128-bit integer).
std::string FixedPointText(int64_t numerator, int64_t denominator, int64_t scale, int decimals,
                           int64_t unit) {
  const int64_t whole = numerator / denominator;
  const int64_t rest = numerator % denominator;
  const int64_t scaled = whole * scale + (rest * scale + denominator / 2) / denominator;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%0*lld", static_cast<long long>(scaled / unit), decimals,
                static_cast<long long>(scaled % unit));
  return text;
}

}  // namespace

std::string TicksAsMilliseconds(int64_t ticks, int64_t frequency) {
  if (ticks < 0 || frequency <= 0) ticks = 0;
  if (frequency <= 0) frequency = 1;
  // Hundredths of a millisecond.
  return FixedPointText(ticks, frequency, 100000, 2, 100);
}

std::string RatioText(int64_t numerator, int64_t denominator) {
  if (denominator <= 0 || numerator < 0) return "-";
  return FixedPointText(numerator, denominator, 1000, 3, 1000);
}
