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
// Bounded: the answer comes within kProbeWait whatever the engine does. The
// check runs on a thread of its own (one at a time; a check still inside the
// engine is not started again) and a check that has not ended by then is
// answered 503 ("não respondeu"). Requests that have waited inside the
// engine past the wait limit (CLINIC_DB_WAIT_LIMIT) make it 503 too, saying
// how many, even when a new connection still reads.
//
// Registered by main() as a sessionless path of the HTTP server (its own
// threads, not the workers'); any thread may call it, several at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "data/settings.h"
#include "web/app_handler.h"

namespace host {

inline constexpr const char* kHealthPath = "/$/saude";

class HealthCheck {
 public:
  using Clock = std::chrono::steady_clock;

  // How long an answer waits for the database's check.
  static constexpr std::chrono::milliseconds kProbeWait{1500};

  HealthCheck(data::DatabaseSettings database, std::chrono::milliseconds wait_limit,
              std::function<void(const std::string&)> log);

  web::Response operator()(const web::Request& request);

  struct Failure {
    std::string reason;  // Portuguese, for the browser; "" when it answered
    std::string detail;  // the engine's first line, for the operator's log
  };
  // Opens the database and reads it.
  static Failure ProbeDatabase(const data::DatabaseSettings& database);

 private:
  // The check under way, shared with its thread (which may outlive this
  // object when the engine holds it).
  struct Probe {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;  // guarded by mutex
    Failure result;     // guarded by mutex; set with done
  };
  // The database's answer: the running check's, or a new one's, waited for
  // up to kProbeWait. Called with mutex_ held through `lock`.
  Failure Check(std::unique_lock<std::mutex>& lock);

  const data::DatabaseSettings database_;
  const std::chrono::milliseconds wait_limit_;
  const std::function<void(const std::string&)> log_;
  std::mutex mutex_;                // guards the fields below
  bool probed_ = false;             // guarded by mutex_
  Clock::time_point last_probe_{};  // guarded by mutex_
  std::string last_failure_;        // guarded by mutex_; "" while available
  std::shared_ptr<Probe> running_;  // guarded by mutex_; the check not yet ended, if any
};

}  // namespace host
