// rtl/activity.h: what each thread is doing, in words, for log lines written
// by other threads about it.
//
// A request's thread opens an ActivityScope naming the request ("sessão
// 1a2b3c4d, página Tfprincipal, evento BTN.DoOnAsyncClick"). Code that
// registers long-running work (the database layer's engine watch) keeps
// CurrentActivity()'s pointer and may read the text from another thread for
// as long as that work is registered, which lies within the scope. Every
// open scope is also listed, with its age, by RunningActivities (a stopping
// server names what it abandons; a busy one how long requests wait).
// Scopes nest; CurrentActivity sees the calling thread's innermost one.
// Any thread may call everything here.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "rtl/linked.h"

namespace rtl {

struct ActivityInfo {
  std::string label;
  std::chrono::steady_clock::duration age;
};

class ActivityScope : public Linked<ActivityScope> {
 public:
  explicit ActivityScope(std::string label);
  ~ActivityScope();
  ActivityScope(const ActivityScope&) = delete;
  ActivityScope& operator=(const ActivityScope&) = delete;

 private:
  friend std::vector<ActivityInfo> RunningActivities();
  const std::string label_;
  const std::chrono::steady_clock::time_point start_;
  const std::string* previous_;
};

// The innermost scope's text of the calling thread, or null outside any.
const std::string* CurrentActivity();

// Every scope open now, in any thread.
std::vector<ActivityInfo> RunningActivities();

}  // namespace rtl
