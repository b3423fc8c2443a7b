// web::LogThrottle: lets a repeated failure reach the operator's log at most
// once per interval (a full server, a descriptor shortage), so that a flood
// of refused requests leaves a few lines instead of thousands.
// Any thread may call Allow.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace web {

class LogThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit LogThrottle(Clock::duration interval = std::chrono::minutes(1)) : interval_(interval) {}

  // True when `kind` was not allowed within the interval; counts the others,
  // so the next allowed line can say how many were left out (Suppressed).
  bool Allow(const std::string& kind, long* suppressed = nullptr) {
    std::lock_guard lock(mutex_);
    auto now = Clock::now();
    auto [it, fresh] = last_.try_emplace(kind, Entry{now, 0});
    if (!fresh && now - it->second.when < interval_) {
      ++it->second.skipped;
      return false;
    }
    if (suppressed) *suppressed = fresh ? 0 : it->second.skipped;
    it->second = Entry{now, 0};
    return true;
  }

 private:
  struct Entry {
    Clock::time_point when;
    long skipped;
  };
  const Clock::duration interval_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> last_;  // guarded by mutex_
};

}  // namespace web
