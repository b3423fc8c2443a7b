// What the connections of one HttpServer share: settings, static folders,
// sessions, the worker pool and the list of open connections. Internal to
// the server; owned by HttpServer::Impl and outliving every connection.
// All members may be used from any thread as noted.
#pragma once

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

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

// Runs application work on the worker pool until the server closes it.
class WorkerPool {
 public:
  explicit WorkerPool(int threads) : pool_(threads > 0 ? threads : 1) {}

  boost::asio::thread_pool::executor_type executor() { return pool_.get_executor(); }

  // Posts `fn` to `executor` (the pool or a strand on it); false once closed.
  template <class Executor, class Fn>
  bool Post(const Executor& executor, Fn&& fn) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    boost::asio::post(executor, std::forward<Fn>(fn));
    return true;
  }

  // Refuses further work and waits for the work already posted to finish.
  void CloseAndJoin() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    pool_.join();
  }

 private:
  boost::asio::thread_pool pool_;
  std::mutex mutex_;     // makes "not closed, then post" atomic
  bool closed_ = false;  // guarded by mutex_
};

struct ServerCore {
  ServerCore(const ServerOptions& opts, SessionFactory factory)
      : options(opts),
        log(opts.log),
        statics(opts.wwwroot, opts.files),
        workers(opts.workers),
        sessions(std::move(factory), workers.executor(), opts.session_timeout,
                 [this](const std::string& line) { log(line); },
                 {opts.max_sessions, opts.max_sessions_per_address}) {}

  void Register(Connection* c, std::weak_ptr<Connection> w) {
    std::lock_guard lock(connections_mutex);
    connections.emplace(c, std::move(w));
  }
  void Unregister(Connection* c) {
    std::lock_guard lock(connections_mutex);
    connections.erase(c);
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
  SessionManager sessions;
  std::atomic<bool> stopping{false};
  LogThrottle descriptor_log;  // "too many open files", at most once a minute

  std::mutex connections_mutex;
  std::unordered_map<Connection*, std::weak_ptr<Connection>>
      connections;  // guarded by connections_mutex
};

}  // namespace web
