/*
 * Turns pairs of performance-counter readings into microseconds and reduces a set of samples to
 * its median.
 */
#include "tools/selftest/timing_stats.h"

#include <algorithm>

double Microseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(f.QuadPart);
  }();
  return double(to.QuadPart - from.QuadPart) * 1e6 / frequency;
}

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const size_t n = samples.size();
  // For 1, 2, 4, 9 the middle pair gives 3.
  return n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}
