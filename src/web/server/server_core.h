// What the connections of one HttpServer share: settings, static folders,
// sessions, the worker pool and the list of open connections. Internal to
// the server; owned by HttpServer::Impl and outliving every connection.
// All members may be used from any thread as noted.
#pragma once

#include <algorithm>
#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "web/server/http_server.h"
#include "web/server/session_manager.h"
#include "web/server/static_files.h"

namespace web {

class Connection;

// Calls the host's log function one line at a time.
class Logger {
 public:
  explicit Logger(std::function<void(const std::string&)> sink) : sink_(std::move(sink)) {}
  void operator()(const std::string& line) const {
    if (!sink_) return;
    std::lock_guard lock(mutex_);
    try {
      sink_(line);
    } catch (...) {
      // A failing log sink must not take a request or the server down.
    }
  }

 private:
  std::function<void(const std::string&)> sink_;
  mutable std::mutex mutex_;  // serializes calls of sink_
};

// Runs application work on the worker pool until the server closes it. The
// pool starts with `threads` threads and grows, one thread at a time up to
// `max_threads`, when every thread has been busy for a while (requests stuck
// waiting inside the database must not starve the other sessions); the
// extra threads stay until the pool closes.
class WorkerPool {
 public:
  using Clock = std::chrono::steady_clock;

  WorkerPool(int threads, int max_threads)
      : pool_(threads > 0 ? threads : 1),
        threads_(threads > 0 ? threads : 1),
        max_threads_(std::max(threads_.load(), max_threads)) {}
  ~WorkerPool() { JoinExtra(); }

  boost::asio::thread_pool::executor_type executor() { return pool_.get_executor(); }

  // Posts `fn` to `executor` (the pool or a strand on it); false once closed.
  template <class Executor, class Fn>
  bool Post(const Executor& executor, Fn&& fn) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    boost::asio::post(executor, [this, fn = std::forward<Fn>(fn)]() mutable {
      Busy busy(*this);
      fn();
    });
    return true;
  }

  int Threads() const { return threads_; }
  int BusyThreads() const { return busy_; }
  // How long every thread has been busy (zero when one is free).
  Clock::duration Saturated() const {
    const auto since = saturated_since_.load();
    return since == 0 ? Clock::duration::zero()
                      : Clock::now().time_since_epoch() - Clock::duration(since);
  }

  // Adds a thread when every thread has been busy for `after` or longer and
  // the pool may still grow; true when it did.
  bool GrowIfSaturated(Clock::duration after) {
    std::lock_guard lock(mutex_);
    if (closed_ || threads_ >= max_threads_) return false;
    const auto saturated = Saturated();
    if (saturated == Clock::duration::zero() || saturated < after) return false;
    extra_.emplace_back([this] { pool_.attach(); });
    ++threads_;
    // The new thread frees the pool: measure the next saturation afresh.
    saturated_since_ = 0;
    return true;
  }

  // Refuses further work and waits for the work already posted to finish.
  void CloseAndJoin() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    pool_.join();
    JoinExtra();
  }

 private:
  // Counts a thread as busy for the length of one piece of work.
  struct Busy {
    explicit Busy(WorkerPool& p) : pool(p) {
      if (++pool.busy_ >= pool.threads_) {
        Clock::rep none = 0;
        pool.saturated_since_.compare_exchange_strong(none,
                                                      Clock::now().time_since_epoch().count());
      }
    }
    ~Busy() {
      if (--pool.busy_ < pool.threads_) pool.saturated_since_ = 0;
    }
    WorkerPool& pool;
  };

  void JoinExtra() {
    std::vector<std::thread> extra;
    {
      std::lock_guard lock(mutex_);
      extra.swap(extra_);
    }
    for (auto& t : extra)
      if (t.joinable()) t.join();
  }

  boost::asio::thread_pool pool_;
  std::atomic<int> threads_;
  const int max_threads_;
  std::atomic<int> busy_{0};                    // threads running work now
  std::atomic<Clock::rep> saturated_since_{0};  // when busy_ reached threads_; 0: not saturated
  std::mutex mutex_;                            // makes "not closed, then post" atomic
  bool closed_ = false;                         // guarded by mutex_
  std::vector<std::thread> extra_;              // threads attached to the pool; guarded by mutex_
};

struct ServerCore {
  ServerCore(const ServerOptions& opts, SessionFactory factory)
      : options(opts),
        log(opts.log),
        statics(opts.wwwroot, opts.files),
        workers(opts.workers, opts.max_workers),
        probes(1, 2),
        sessions(
            std::move(factory), workers.executor(), opts.session_timeout,
            [this](const std::string& line) { log(line); },
            {opts.max_sessions, opts.max_sessions_per_address}, opts.secure_cookies) {}

  // Lists an open connection of `address`; false when that address already
  // has its most open connections (the connection is listed all the same,
  // so that a stop closes it, but takes no place of the address).
  bool Register(Connection* c, std::weak_ptr<Connection> w, const std::string& address) {
    std::lock_guard lock(connections_mutex);
    connections.emplace(c, std::move(w));
    const std::size_t cap = options.max_connections_per_address;
    if (cap == 0) return true;
    std::size_t& open = per_address[address];
    if (open >= cap) return false;
    ++open;
    return true;
  }
  // `placed`: what Register answered for it.
  void Unregister(Connection* c, const std::string& address, bool placed) {
    std::lock_guard lock(connections_mutex);
    connections.erase(c);
    if (!placed || options.max_connections_per_address == 0) return;
    auto it = per_address.find(address);
    if (it != per_address.end() && --it->second == 0) per_address.erase(it);
  }
  std::size_t ConnectionCount() {
    std::lock_guard lock(connections_mutex);
    return connections.size();
  }
  void CloseAllConnections();  // defined with Connection

  const ServerOptions options;
  const Logger log;
  const StaticFiles statics;
  WorkerPool workers;  // declared before sessions: the sessions' strands live on it
  // The sessionless answers' own threads (a monitoring probe): answered even
  // while every worker waits inside the database.
  WorkerPool probes;
  SessionManager sessions;
  std::atomic<bool> stopping{false};
  LogThrottle descriptor_log;  // "too many open files", at most once a minute
  LogThrottle refusal_log;     // refused hosts and connections, once a minute per kind

  std::mutex connections_mutex;
  std::unordered_map<Connection*, std::weak_ptr<Connection>>
      connections;  // guarded by connections_mutex
  // Connections counted against ServerOptions::max_connections_per_address,
  // by client address; guarded by connections_mutex.
  std::unordered_map<std::string, std::size_t> per_address;
};

}  // namespace web
