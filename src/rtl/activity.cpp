// The threads' activity labels and the process's list of them (see activity.h).
#include "rtl/activity.h"

#include <mutex>

namespace rtl {

namespace {

thread_local const ActivityScope* current = nullptr;

struct Registry {
  std::mutex mutex;
  ActivityScope* head = nullptr;  // guarded by mutex
};

Registry& Scopes() {
  static Registry* registry = new Registry;  // never destroyed: threads may outlive main
  return *registry;
}

}  // namespace

ActivityScope::ActivityScope(std::string label, std::shared_ptr<const StuckHandler> stuck)
    : label_(std::move(label)),
      // An inner scope without a handler keeps the outer one's: the work is the same request's.
      stuck_(stuck || !current ? std::move(stuck) : current->Stuck()),
      start_(std::chrono::steady_clock::now()),
      previous_(current) {
  current = this;
  Registry& r = Scopes();
  std::lock_guard lock(r.mutex);
  LinkAtFront(r.head);
}

ActivityScope::~ActivityScope() {
  current = previous_;
  Registry& r = Scopes();
  std::lock_guard lock(r.mutex);
  Unlink(r.head);
}

const ActivityScope* CurrentActivityScope() {
  return current;
}

std::vector<ActivityInfo> RunningActivities() {
  Registry& r = Scopes();
  const auto now = std::chrono::steady_clock::now();
  std::vector<ActivityInfo> list;
  std::lock_guard lock(r.mutex);
  for (ActivityScope* s = r.head; s; s = s->NextLinked()) list.push_back({s->label_, now - s->start_});
  return list;
}

}  // namespace rtl
