// host/health.h: the answer to the monitoring probe GET /$/saude.
//
// 200 "ok" when the clinic's database (the CLINIC_DB settings) opens and
// answers a read of a clinic table; 503 with the reason in Portuguese
// otherwise. It uses a short connection of its own, never a session, so a
// probe every few seconds costs one attach and one statement. Probes closer
// together than a second share the last result, so a flood of probes cannot
// flood the database. The operator's log gets one line each time the answer
// changes between available and unavailable.
//
// Registered by main() as a sessionless path of the HTTP server; any worker
// thread may call it, several at once.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "web/app_handler.h"

namespace host {

inline constexpr const char* kHealthPath = "/$/saude";

class HealthCheck {
 public:
  using Clock = std::chrono::steady_clock;

  explicit HealthCheck(std::function<void(const std::string&)> log);

  web::Response operator()(const web::Request& request);

  // Opens the database and reads it; the reason in Portuguese when it fails,
  // "" when it answered.
  static std::string ProbeDatabase();

 private:
  const std::function<void(const std::string&)> log_;
  std::mutex mutex_;                // one probe at a time; guards the fields below
  bool probed_ = false;             // guarded by mutex_
  Clock::time_point last_probe_{};  // guarded by mutex_
  std::string last_failure_;        // guarded by mutex_; "" while available
};

}  // namespace host
