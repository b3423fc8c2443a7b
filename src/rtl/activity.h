// rtl/activity.h: what each thread is doing, in words, for log lines written
// by other threads about it.
//
// A request's thread opens an ActivityScope naming the request ("sessão
// 1a2b3c4d, página Tfprincipal, evento BTN.DoOnAsyncClick"). Code that
// registers long-running work (the database layer's engine watch) keeps
// CurrentActivityScope()'s pointer and may read the label from another
// thread for as long as that work is registered, which lies within the scope. Every
// open scope is also listed, with its age, by RunningActivities (a stopping
// server names what it abandons; a busy one how long requests wait).
// Scopes nest; CurrentActivityScope sees the calling thread's innermost one.
// A scope may carry a handler told when its work is stuck (the engine watch
// tells it about a call that passed the wait limit and that its cancel did
// not end): the request's server answers the request without it.
// Any thread may call everything here.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/linked.h"

namespace rtl {

struct ActivityInfo {
  std::string label;
  std::chrono::steady_clock::duration age;
};

// Told from another thread that the activity's work is stuck past `limit`
// (perhaps more than once); it may run after the scope ended, so it owns
// what it uses.
using StuckHandler = std::function<void(std::chrono::milliseconds limit)>;

class ActivityScope : public Linked<ActivityScope> {
 public:
  explicit ActivityScope(std::string label, std::shared_ptr<const StuckHandler> stuck = nullptr);
  ~ActivityScope();
  ActivityScope(const ActivityScope&) = delete;
  ActivityScope& operator=(const ActivityScope&) = delete;

  const std::string& Label() const { return label_; }
  // Told when this scope's work is stuck (an inner scope without a handler
  // of its own has its outer one's); null: nobody to tell.
  const std::shared_ptr<const StuckHandler>& Stuck() const { return stuck_; }

 private:
  friend std::vector<ActivityInfo> RunningActivities();
  const std::string label_;
  const std::shared_ptr<const StuckHandler> stuck_;
  const std::chrono::steady_clock::time_point start_;
  const ActivityScope* previous_;
};

// The calling thread's innermost scope, or null outside any. It lives until
// the thread leaves it.
const ActivityScope* CurrentActivityScope();

// Every scope open now, in any thread.
std::vector<ActivityInfo> RunningActivities();

}  // namespace rtl
