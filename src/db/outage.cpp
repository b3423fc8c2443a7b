// The outage record: one per process, behind one mutex.
#include "db/outage.h"

#include <mutex>

namespace db {

namespace {

using Clock = std::chrono::steady_clock;

struct Outage {
  std::mutex mutex;
  EngineLog log;                                       // guarded by mutex
  Clock::duration retry = std::chrono::seconds(1);     // guarded by mutex
  Clock::duration log_every = std::chrono::minutes(1);  // guarded by mutex
  bool down = false;                                   // guarded by mutex
  Clock::time_point since;                             // guarded by mutex
  Clock::time_point last_try;                          // guarded by mutex
  Clock::time_point last_line;                         // guarded by mutex
  long failures = 0;                                   // guarded by mutex: since the last line
  long refused = 0;                                    // guarded by mutex: whole outage
};

Outage& Record() {
  static Outage* outage = new Outage;  // never destroyed: used by threads ending late
  return *outage;
}

thread_local std::uint64_t losses_on_this_thread = 0;

long Seconds(Clock::duration d) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
}

void Write(const EngineLog& log, const std::string& line) {
  if (log) log(line);
}

}  // namespace

void SetOutageLog(EngineLog log, std::chrono::milliseconds retry,
                  std::chrono::milliseconds log_every) {
  Outage& o = Record();
  std::lock_guard lock(o.mutex);
  o.log = std::move(log);
  o.retry = retry;
  o.log_every = log_every;
}

void NoteConnectionLost(const std::string& detail) {
  ++losses_on_this_thread;
  Outage& o = Record();
  std::string line;
  EngineLog log;
  {
    std::lock_guard lock(o.mutex);
    const Clock::time_point now = Clock::now();
    o.last_try = now;  // the next try waits an interval from this failure's end
    if (!o.down) {
      o.down = true;
      o.since = o.last_try = o.last_line = now;
      o.failures = 0;
      o.refused = 0;
      line = "Banco de dados indisponível: " + detail;
    } else if (now - o.last_line >= o.log_every) {
      line = "Banco de dados ainda indisponível (há " + std::to_string(Seconds(now - o.since)) +
             " s; " + std::to_string(o.failures + 1) + " falhas desde a última linha): " + detail;
      o.last_line = now;
      o.failures = 0;
    } else {
      ++o.failures;
    }
    log = o.log;
  }
  if (!line.empty()) Write(log, line);
}

void NoteConnected() {
  Outage& o = Record();
  std::string line;
  EngineLog log;
  {
    std::lock_guard lock(o.mutex);
    if (!o.down) return;
    o.down = false;
    line = "Banco de dados disponível de novo após " +
           std::to_string(Seconds(Clock::now() - o.since)) + " s (" + std::to_string(o.refused) +
           " pedidos respondidos como indisponível)";
    log = o.log;
  }
  Write(log, line);
}

bool MayTryAttach() {
  Outage& o = Record();
  std::lock_guard lock(o.mutex);
  if (!o.down) return true;
  const Clock::time_point now = Clock::now();
  if (now - o.last_try >= o.retry) {
    o.last_try = now;
    return true;
  }
  ++o.refused;
  return false;
}

bool DatabaseUnreachable() {
  Outage& o = Record();
  std::lock_guard lock(o.mutex);
  return o.down;
}

std::uint64_t ConnectionLossesOnThisThread() {
  return losses_on_this_thread;
}

}  // namespace db
