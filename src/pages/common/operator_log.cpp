/*
 * Holds one process-wide log sink under a mutex; a note copies the sink while locked and calls it
 * after unlocking.
 */
#include "pages/common/operator_log.h"

#include <mutex>

namespace pages {
namespace {

std::mutex log_mutex;
std::function<void(const std::string&)> operator_log;  // guarded by log_mutex

}  // namespace

void SetOperatorLog(std::function<void(const std::string&)> log) {
  std::lock_guard lock(log_mutex);
  operator_log = std::move(log);
}

void OperatorNote(const std::string& line) {
  std::function<void(const std::string&)> log;
  {
    std::lock_guard lock(log_mutex);
    log = operator_log;
  }
  // An unset or cleared sink drops the line.
  if (log) log(line);
}

}  // namespace pages
