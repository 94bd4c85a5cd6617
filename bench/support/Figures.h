#pragma once
// What the benchmarks share to read their settings and make their figures.
#include <vector>

namespace kapro::bench {

// The integer value of an environment variable; `fallback` when it is not set.
int environmentInt(const char* name, int fallback);
// The value below which a fraction p (0..1) of the samples falls: the nearest sample at or above it;
// 0 for no samples.
double percentile(std::vector<double> samples, double p);

} // namespace kapro::bench
