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
  Clock::duration logEvery = std::chrono::minutes(1);  // guarded by mutex
  bool down = false;                                   // guarded by mutex
  Clock::time_point since;                             // guarded by mutex
  Clock::time_point lastTry;                           // guarded by mutex
  Clock::time_point lastLine;                          // guarded by mutex
  long failures = 0;                                   // guarded by mutex: since the last line
  long refused = 0;                                    // guarded by mutex: whole outage
};

Outage& Record() {
  static Outage* outage = new Outage;  // never destroyed: used by threads ending late
  return *outage;
}

thread_local std::uint64_t lossesOnThisThread = 0;

long Seconds(Clock::duration d) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
}

void Write(const EngineLog& log, const std::string& line) {
  if (log) log(line);
}

}  // namespace

void SetOutageLog(EngineLog log, std::chrono::milliseconds retry,
                  std::chrono::milliseconds logEvery) {
  Outage& o = Record();
  std::lock_guard lock(o.mutex);
  o.log = std::move(log);
  o.retry = retry;
  o.logEvery = logEvery;
}

void NoteConnectionLost(const std::string& detail) {
  ++lossesOnThisThread;
  Outage& o = Record();
  std::string line;
  EngineLog log;
  {
    std::lock_guard lock(o.mutex);
    const Clock::time_point now = Clock::now();
    o.lastTry = now;  // the next try waits an interval from this failure's end
    if (!o.down) {
      o.down = true;
      o.since = o.lastTry = o.lastLine = now;
      o.failures = 0;
      o.refused = 0;
      line = "Banco de dados indisponível: " + detail;
    } else if (now - o.lastLine >= o.logEvery) {
      line = "Banco de dados ainda indisponível (há " + std::to_string(Seconds(now - o.since)) +
             " s; " + std::to_string(o.failures + 1) + " falhas desde a última linha): " + detail;
      o.lastLine = now;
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
  if (now - o.lastTry >= o.retry) {
    o.lastTry = now;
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
  return lossesOnThisThread;
}

}  // namespace db
