// The clock and the statistic every timing table of the self-test uses.
#pragma once

#include <windows.h>

#include <vector>

// Microseconds from `from` to `to`, two QueryPerformanceCounter readings.
double Microseconds(LARGE_INTEGER from, LARGE_INTEGER to);

// The median of `samples`, which is not empty.
double Median(std::vector<double> samples);
