// Timing helpers shared by the page framework's benchmarks.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace webpagebench {

using Clock = std::chrono::steady_clock;

inline double Micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// Prints median, 95th percentile and mean of the samples (microseconds) and
// whether the median meets the target; returns 0 when it does.
inline int Report(const char* what, std::vector<double> samples, double target_us) {
  std::sort(samples.begin(), samples.end());
  double sum = 0;
  for (double s : samples) sum += s;
  double median = samples[samples.size() / 2];
  double p95 = samples[samples.size() * 95 / 100];
  std::printf("%s: n=%zu median=%.1f us p95=%.1f us mean=%.1f us (target median <= %.0f us): %s\n",
              what, samples.size(), median, p95, sum / samples.size(), target_us,
              median <= target_us ? "met" : "NOT met");
  return median <= target_us ? 0 : 1;
}

}  // namespace webpagebench
