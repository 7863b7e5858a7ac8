// The statistics every benchmark here reports beside Google Benchmark's mean, median and
// deviation.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qz::bench {

// The 99th percentile of the repetitions' figures, by nearest rank (with fewer than 100
// repetitions it is the largest).
inline double P99(const std::vector<double>& values) {
  if (values.empty()) return 0.0;
  std::vector<double> sorted(values);
  std::sort(sorted.begin(), sorted.end());
  const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(sorted.size())));
  return sorted[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace qz::bench
