// Order statistics for the benchmarks: every bench reads its samples by one rule, so that a
// "median" or a "p99" means the same in each bench's output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace bench {

// The index of the sample at fraction p (0..1) of n sorted samples: floor(p * n), the last one for
// p = 1. A median of an even count is thus the upper of the two middle samples.
size_t PercentileIndex(size_t n, double p);

// The sample at fraction p of v (a copy, sorted here); a value-initialised T when v is empty.
template <typename T>
T Percentile(std::vector<T> v, double p) {
  if (v.empty()) return T{};
  std::sort(v.begin(), v.end());
  return v[PercentileIndex(v.size(), p)];
}

template <typename T>
T Median(std::vector<T> v) {
  return Percentile(std::move(v), 0.5);
}

}  // namespace bench
