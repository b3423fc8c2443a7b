// host/health.h: the answer to the monitoring probe GET /$/saude.
//
// 200 "ok" when the clinic's database opens and answers a read of a clinic
// table; 503 with the reason in Portuguese otherwise (no path, no engine
// text: anyone on the network may ask; the engine's own words go to the
// operator's log). It uses a short connection of its own, never a session, so a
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

#include "data/settings.h"
#include "web/app_handler.h"

namespace host {

inline constexpr const char* kHealthPath = "/$/saude";

class HealthCheck {
 public:
  using Clock = std::chrono::steady_clock;

  HealthCheck(data::DatabaseSettings database, std::function<void(const std::string&)> log);

  web::Response operator()(const web::Request& request);

  struct Failure {
    std::string reason;  // Portuguese, for the browser; "" when it answered
    std::string detail;  // the engine's first line, for the operator's log
  };
  // Opens the database and reads it.
  static Failure ProbeDatabase(const data::DatabaseSettings& database);

 private:
  const data::DatabaseSettings database_;
  const std::function<void(const std::string&)> log_;
  std::mutex mutex_;                // one probe at a time; guards the fields below
  bool probed_ = false;             // guarded by mutex_
  Clock::time_point last_probe_{};  // guarded by mutex_
  std::string last_failure_;        // guarded by mutex_; "" while available
};

}  // namespace host
