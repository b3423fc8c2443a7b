// Timing helpers of the benchmarks: runs a piece of work n times and gives
// its durations in milliseconds, with their median and percentiles; turns
// durations into milliseconds or microseconds. Each
// benchmark reports its figure as a ratio to a floor timed the same way in
// the same run.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace bench {

// The durations of n runs of f, in milliseconds, shortest first.
template <typename F>
std::vector<double> Time(int n, F&& f) {
  std::vector<double> ms;
  for (int i = 0; i < n; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

// The p-th fraction (0..1) of the durations, sorted or not.
inline double Pct(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

inline double Median(const std::vector<double>& v) {
  std::vector<double> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

// A duration of the steady clock in milliseconds, or in microseconds.
inline double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}
inline double Us(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// The milliseconds since `start`.
inline double MsSince(std::chrono::steady_clock::time_point start) {
  return Ms(std::chrono::steady_clock::now() - start);
}

}  // namespace bench
