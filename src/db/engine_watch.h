// db/engine_watch.h: the watchdog over calls into the database engine.
//
// Every call of this layer that may wait inside the engine (prepare, execute,
// open, fetch, start, commit) registers itself for its length as an
// EngineCall: the attachment, the statement's text and the calling thread's
// activity (rtl/activity.h). The watch thread (StartEngineWatch) looks at the
// calls a few times per second; one that has waited longer than the limit is
// cancelled through its attachment's cancel operation and logged once with
// the activity, the statement and the wait. The cancelled call fails with a
// DatabaseError whose message (Portuguese, for the user) says the operation
// was cancelled and not saved; the attachment and its transactions stay
// usable, so the session goes on. A call still inside the engine a moment
// (kStuckGrace) after that (the cancel does not end a wait on a page held by
// a stopped process) is told, once, to its activity's stuck handler
// (rtl::ActivityScope): the server then answers the request without
// waiting for it. A commit is never cancelled, neither by
// the watch nor at a stop: it runs to its end (the engine makes it whole or
// not at all, and the caller must learn which); one past the limit is only
// logged, once. So is an attach past the limit, which has no attachment to
// cancel through; its activity is told as above. Nothing here changes how
// record locks wait (the transactions decide that).
//
// Threads: EngineCall is made and destroyed by the thread calling the engine;
// the other functions may be called from any thread. The log function is
// called from the watch thread or the caller of CancelAllEngineCalls.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "rtl/linked.h"

namespace rtl {
class ActivityScope;
}

namespace Firebird {
class IAttachment;
}

namespace db {

using EngineLog = std::function<void(const std::string&)>;

// How long a call may stay inside the engine after the limit before its
// activity is told that it is stuck.
inline constexpr std::chrono::milliseconds kStuckGrace{1000};

// Starts the watch thread, or changes its limit and log when it runs.
// A limit of zero or less turns the cancelling off (calls are still listed).
void StartEngineWatch(std::chrono::milliseconds limit, EngineLog log);
// Ends the watch thread (calls are no longer cancelled). Idempotent.
void StopEngineWatch();

// The calls inside the engine now: how many, and how many of them have been
// there longer than `over`.
struct EngineCallCount {
  std::size_t calls = 0;
  std::size_t longer = 0;
};
EngineCallCount CountEngineCalls(std::chrono::milliseconds over);

// Cancels every call inside the engine now (a stopping server) but the
// commits and attaches, and returns one line per call ("<activity>;
// instrução: <text>; esperando há N s", those ending in "; não cancelada").
std::vector<std::string> CancelAllEngineCalls();

// Whether the watch and a stop may cancel a call: allowed; never (a
// commit); or impossible, the call having no attachment yet (an attach).
enum class Cancel { allowed, never, impossible };

// One call into the engine, registered for its length (layer-internal).
class EngineCall : public rtl::Linked<EngineCall> {
 public:
  EngineCall(Firebird::IAttachment* attachment, const std::string& what,
             Cancel cancel = Cancel::allowed);
  ~EngineCall();
  EngineCall(const EngineCall&) = delete;
  EngineCall& operator=(const EngineCall&) = delete;

 private:
  friend struct EngineCalls;
  friend EngineCallCount CountEngineCalls(std::chrono::milliseconds over);
  friend std::vector<std::string> CancelAllEngineCalls();
  Firebird::IAttachment* attachment_;
  const std::string& what_;
  const rtl::ActivityScope* activity_;  // the caller's, alive while the call is registered
  std::chrono::steady_clock::time_point start_;
  const Cancel cancel_;
  bool cancelled_ = false;  // guarded by the registry's mutex
  bool reported_ = false;   // guarded by the registry's mutex (a long commit logged)
  bool stuck_told_ = false;  // guarded by the registry's mutex (its activity told)
};

}  // namespace db
