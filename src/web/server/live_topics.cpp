/*
 * Keeps each topic's change counter, the topics each session was granted, and the listening
 * streams in an id-ordered map, all under one mutex. Listen checks the grant and makes room under
 * the limits, then returns a Listener whose destruction drops its entry. Publish and EndSession
 * collect callbacks under the lock and run them after releasing it, so a callback may call back
 * into the registry without deadlocking.
 */
#include "web/server/live_topics.h"

#include <utility>
#include <vector>

#include "web/server/session_files.h"

namespace web {

LiveTopics& LiveTopics::Shared() {
  static LiveTopics topics;
  return topics;
}

// Erasing an id already removed by EndSession or eviction does nothing, so destroying a listener
// that was closed is harmless.
LiveTopics::Listener::~Listener() {
  owner_.Drop(id_);
}

bool LiveTopics::IsTopicName(std::string_view topic) {
  // Uppercase is refused: "Orders" fails, "orders.42" passes, and a 65-character name fails before
  // any character is checked.
  if (topic.empty() || topic.size() > 64) return false;
  for (char c : topic) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

void LiveTopics::SetLimits(LiveLimits limits) {
  std::lock_guard lock(mutex_);
  limits_ = limits;
}

std::uint64_t LiveTopics::Publish(std::string_view topic) {
  std::vector<Notify> told;
  std::uint64_t counter = 0;
  {
    std::lock_guard lock(mutex_);
    // operator[] starts an unseen topic at 0, so its first publish returns 1; the counter rises
    // even with no listeners.
    counter = ++counters_[std::string(topic)];
    for (const auto& [id, entry] : listeners_)
      if (entry.topic == topic) told.push_back(entry.notify);
  }
  // The copied callbacks run after the lock is released, so a listener that calls back into the
  // registry cannot deadlock.
  for (const Notify& notify : told) notify(counter);
  return counter;
}

std::uint64_t LiveTopics::Counter(std::string_view topic) const {
  std::lock_guard lock(mutex_);
  auto it = counters_.find(std::string(topic));
  return it == counters_.end() ? 0 : it->second;
}

void LiveTopics::Grant(std::string_view topic) {
  const std::string& session = CurrentSessionId();
  if (session.empty() || !IsTopicName(topic)) return;
  std::lock_guard lock(mutex_);
  auto& topics = grants_[session];
  // At 256 topics a new name is ignored, but re-granting one the session already holds still
  // passes, since emplace leaves the set as is.
  if (topics.size() >= kMaxGrantsPerSession && !topics.count(std::string(topic))) return;
  topics.emplace(topic);
}

bool LiveTopics::Granted(std::string_view session_id, std::string_view topic) const {
  std::lock_guard lock(mutex_);
  auto it = grants_.find(std::string(session_id));
  return it != grants_.end() && it->second.count(std::string(topic)) > 0;
}

std::unique_ptr<LiveTopics::Listener> LiveTopics::Listen(std::string_view session_id,
                                                         std::string_view topic, Notify notify,
                                                         Closed closed, Refusal& refusal) {
  Closed evicted;
  std::unique_ptr<Listener> listener;
  {
    std::lock_guard lock(mutex_);
    auto granted = grants_.find(std::string(session_id));
    if (granted == grants_.end() || !granted->second.count(std::string(topic))) {
      refusal = Refusal::kNotGranted;
      return nullptr;
    }
    // The session's oldest stream gives way to its newest (a tab reloaded
    // or left open in the background).
    if (limits_.per_session) {
      std::size_t mine = 0;
      std::uint64_t oldest = 0;
      for (const auto& [id, entry] : listeners_)
        if (entry.session == session_id && mine++ == 0) oldest = id;
      if (mine >= limits_.per_session) evicted = RemoveLocked(oldest);
    }
    if (limits_.total && listeners_.size() >= limits_.total) {
      refusal = Refusal::kFull;
      return nullptr;
    }
    // Ids only grow, so map order stays the order of creation.
    const std::uint64_t id = next_id_++;
    listeners_.emplace(id, Entry{std::string(session_id), std::string(topic), std::move(notify),
                                 std::move(closed)});
    listener.reset(new Listener(*this, id));
    refusal = Refusal::kNone;
  }
  // The evicted stream's callback runs only once the lock is released.
  if (evicted) evicted();
  return listener;
}

LiveTopics::Closed LiveTopics::RemoveLocked(std::uint64_t id) {
  auto it = listeners_.find(id);
  if (it == listeners_.end()) return {};
  Closed closed = std::move(it->second.closed);
  listeners_.erase(it);
  return closed;
}

void LiveTopics::Drop(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

void LiveTopics::EndSession(std::string_view session_id) {
  std::vector<Closed> closing;
  {
    std::lock_guard lock(mutex_);
    grants_.erase(std::string(session_id));
    for (auto it = listeners_.begin(); it != listeners_.end();) {
      if (it->second.session == session_id) {
        if (it->second.closed) closing.push_back(std::move(it->second.closed));
        it = listeners_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const Closed& closed : closing) closed();
}

std::size_t LiveTopics::ListenerCount() const {
  std::lock_guard lock(mutex_);
  return listeners_.size();
}

}  // namespace web
