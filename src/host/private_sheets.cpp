/*
 * Marks each sheet prefix under wwwroot/pdf as private and sweeps old sheets once at construction.
 * After that, a thread sweeps every max_age until the destructor sets stop_ under mutex_ and wakes
 * it, then joins it.
 */
#include "host/private_sheets.h"

#include "web/server/session_files.h"

namespace host {

PrivateSheets::PrivateSheets(const std::filesystem::path& wwwroot,
                             const std::vector<std::string>& prefixes, Log log,
                             std::chrono::seconds max_age)
    : log_(std::move(log)), max_age_(max_age) {
  for (const auto& prefix : prefixes) web::SessionFiles::Shared().Protect(wwwroot / "pdf", prefix);
  Sweep();
  sweeper_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    // The predicate is true only once stop_ is set, so a timeout or spurious wakeup sweeps and
    // waits again. mutex_ is dropped during the sweep so the destructor can set stop_.
    while (!wake_.wait_for(lock, max_age_, [this] { return stop_; })) {
      lock.unlock();
      Sweep();
      lock.lock();
    }
  });
}

PrivateSheets::~PrivateSheets() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  sweeper_.join();
}

void PrivateSheets::Sweep() {
  const int removed = web::SessionFiles::Shared().RemoveOlderThan(max_age_);
  if (removed > 0 && log_)
    log_("Fichas antigas removidas de wwwroot/pdf: " + std::to_string(removed));
}

}  // namespace host
