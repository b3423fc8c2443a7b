// Live notices: named topics, each with a change counter, and the open
// browser streams listening to them (server-sent events, see live_stream.h).
//
// The application publishes a topic when something it shows changed; every
// listener of that topic is told the new counter and asks the application
// again through its ordinary requests. Nothing but the topic's name and its
// counter travels here: no data, no database work. The application names its
// topics (short texts of a-z, 0-9, '.', '-', '_'); this layer knows nothing
// of what they mean.
//
// A session may listen only to topics the application granted it, while
// serving one of its requests (Grant, on the session's thread; see
// CurrentSessionId). Listeners are bounded per session (the oldest of the
// session is closed for a new one) and overall (a new one is refused), with
// the limits the server sets at start. When a session ends, its grants are
// forgotten and its listeners closed (SessionManager calls EndSession).
//
// One process-wide registry (Shared); every member may be called from any
// thread. Listener callbacks run on the publishing (or ending) thread,
// outside the registry's lock: they must only hand the work on (post it to
// the stream's own thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace web {

struct LiveLimits {
  std::size_t total = 500;       // listeners at once; 0: no cap
  std::size_t per_session = 10;  // listeners of one session; 0: no cap
};

class LiveTopics {
 public:
  static LiveTopics& Shared();

  // What a listener is told: the topic's counter after a change.
  using Notify = std::function<void(std::uint64_t counter)>;
  // Called once when the registry drops the listener (session ended, evicted).
  using Closed = std::function<void()>;

  // A listening stream's place; leaving it (destruction) stops the notices.
  class Listener {
   public:
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

   private:
    friend class LiveTopics;
    Listener(LiveTopics& owner, std::uint64_t id) : owner_(owner), id_(id) {}
    LiveTopics& owner_;
    const std::uint64_t id_;
  };

  // 1 to 64 characters of a-z, 0-9, '.', '-' and '_'.
  static bool IsTopicName(std::string_view topic);

  void SetLimits(LiveLimits limits);

  // One more change of `topic`: its counter goes up by one and every
  // listener is told the new value. Returns the new counter.
  std::uint64_t Publish(std::string_view topic);

  // The topic's counter now (0 before its first change).
  std::uint64_t Counter(std::string_view topic) const;

  // Lets the session serving on this thread listen to `topic` (ignored
  // without a current session or for a bad name).
  void Grant(std::string_view topic);
  bool Granted(std::string_view session_id, std::string_view topic) const;

  enum class Refusal { kNone, kNotGranted, kFull };
  // Starts listening to `topic` for session `session_id`. On success the
  // listener is returned (and `refusal` is kNone); a session over its cap
  // loses its oldest listener first (that one's `closed` is called).
  std::unique_ptr<Listener> Listen(std::string_view session_id, std::string_view topic,
                                   Notify notify, Closed closed, Refusal& refusal);

  // Forgets the session's grants and closes its listeners.
  void EndSession(std::string_view session_id);

  std::size_t ListenerCount() const;

 private:
  struct Entry {
    std::string session;
    std::string topic;
    Notify notify;
    Closed closed;
  };
  void Drop(std::uint64_t id);
  // Removes listener `id` (locked); returns its closed callback.
  Closed RemoveLocked(std::uint64_t id);

  // Grants per session are capped too: a session cannot grow the registry
  // without bound.
  static constexpr std::size_t kMaxGrantsPerSession = 256;

  mutable std::mutex mutex_;
  LiveLimits limits_;                                              // guarded by mutex_
  std::unordered_map<std::string, std::uint64_t> counters_;        // guarded by mutex_
  std::unordered_map<std::string, std::set<std::string>> grants_;  // session -> topics; mutex_
  std::map<std::uint64_t, Entry> listeners_;  // by id (oldest first); guarded by mutex_
  std::uint64_t next_id_ = 1;                 // guarded by mutex_
};

}  // namespace web
