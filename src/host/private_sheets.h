// The printed sheets in <wwwroot>/pdf are private to the session that
// printed them (see web/server/session_files.h). PrivateSheets declares
// their names private, removes sheets older than an hour at start and then
// every hour on its own thread, until destroyed. The server's main owns one;
// construct and destroy it on that thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

class PrivateSheets {
 public:
  using Log = std::function<void(const std::string&)>;
  // `prefixes`: the private name prefixes in <wwwroot>/pdf ("consulta-").
  PrivateSheets(const std::filesystem::path& wwwroot, const std::vector<std::string>& prefixes,
                Log log, std::chrono::seconds max_age = std::chrono::hours(1));
  ~PrivateSheets();
  PrivateSheets(const PrivateSheets&) = delete;
  PrivateSheets& operator=(const PrivateSheets&) = delete;

 private:
  void Sweep();

  const Log log_;
  const std::chrono::seconds max_age_;
  std::mutex mutex_;
  bool stop_ = false;  // guarded by mutex_
  std::condition_variable wake_;
  std::thread sweeper_;
};

}  // namespace host
