// The registry of calls inside the engine and the thread that cancels the
// ones waiting too long (see engine_watch.h).
#include "db/engine_watch.h"

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "db/fbapi.h"
#include "rtl/activity.h"

namespace db {

using Clock = std::chrono::steady_clock;

// The process's registry: an intrusive list of the calls under way, and the
// watch thread's settings.
struct EngineCalls {
  std::mutex mutex;
  EngineCall* head = nullptr;          // guarded by mutex
  std::chrono::milliseconds limit{0};  // guarded by mutex
  EngineLog log;                       // guarded by mutex
  bool running = false;                // guarded by mutex
  std::condition_variable wake;        // with mutex
  std::thread thread;                  // started and joined under start_mutex
  std::mutex start_mutex;              // serializes Start/Stop

  static EngineCalls& Get() {
    static EngineCalls* calls = new EngineCalls;  // never destroyed: calls may outlive main
    return *calls;
  }

  // Asks the engine to cancel the call's operation. Called with mutex held,
  // so the call is still registered (its thread has not gone past it).
  static void CancelCall(EngineCall& call) {
    call.cancelled_ = true;
    if (!call.attachment_) return;
    Firebird::IStatus* status = fb::Master()->getStatus();
    Firebird::CheckStatusWrapper st(status);
    call.attachment_->cancelOperation(&st, fb_cancel_raise);
    status->dispose();
  }

  // "10,4" for 10.43 seconds.
  static std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    std::string w(text);
    for (char& c : w)
      if (c == '.') c = ',';
    return w;
  }

  static std::string Describe(const EngineCall& call, Clock::time_point now) {
    std::string text;
    for (char c : call.what_) {
      const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
      if (blank && (text.empty() || text.back() == ' ')) continue;
      text += blank ? ' ' : c;
      if (text.size() >= 300) {
        text += "...";
        break;
      }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const std::string w = Seconds(std::chrono::duration<double>(now - call.start_).count());
    return (call.activity_ ? call.activity_->Label() : std::string("fora de um pedido")) +
           "; instrução: " + text + "; esperando há " + w + " s";
  }

  void Loop() {
    std::unique_lock lock(mutex);
    while (running) {
      auto period = limit.count() > 0 ? limit / 4 : std::chrono::milliseconds(1000);
      if (period > std::chrono::milliseconds(250)) period = std::chrono::milliseconds(250);
      if (period < std::chrono::milliseconds(20)) period = std::chrono::milliseconds(20);
      wake.wait_for(lock, period);
      if (!running || limit.count() <= 0) continue;
      const auto now = Clock::now();
      std::vector<std::string> lines;
      std::vector<std::shared_ptr<const rtl::StuckHandler>> stuck;
      const std::string over = Seconds(limit.count() / 1000.0);
      for (EngineCall* c = head; c; c = c->NextLinked()) {
        if (now - c->start_ < limit) continue;
        if (c->cancelled_ || c->reported_) {
          // Still inside after the cancel (or a commit left to finish): the
          // request is answered without it.
          if (c->stuck_told_ || now - c->start_ < limit + kStuckGrace) continue;
          c->stuck_told_ = true;
          if (c->activity_ && c->activity_->Stuck()) stuck.push_back(c->activity_->Stuck());
          continue;
        }
        if (c->cancel_ == Cancel::never) {
          // A commit is left to finish: cancelled half-way, its caller could
          // not tell whether the work was stored.
          c->reported_ = true;
          lines.push_back("Gravação no banco de dados passou do limite de espera de " + over +
                          " s e não é cancelada, para não ficar pela metade (" + Describe(*c, now) +
                          ")");
          continue;
        }
        if (c->cancel_ == Cancel::impossible) {
          c->reported_ = true;
          lines.push_back("Conexão ao banco de dados passou do limite de espera de " + over +
                          " s e não pode ser cancelada (" + Describe(*c, now) + ")");
          continue;
        }
        lines.push_back("Operação no banco de dados cancelada por exceder o limite de espera de " +
                        over + " s (" + Describe(*c, now) + ")");
        CancelCall(*c);
      }
      if (lines.empty() && stuck.empty()) continue;
      EngineLog sink = log;
      const auto told = limit;
      lock.unlock();
      if (sink)
        for (const std::string& line : lines) sink(line);
      for (const auto& handler : stuck) {
        try {
          (*handler)(told);
        } catch (...) {
          // The watch goes on whatever a handler does.
        }
      }
      lock.lock();
    }
  }
};

void StartEngineWatch(std::chrono::milliseconds limit, EngineLog log) {
  EngineCalls& r = EngineCalls::Get();
  std::lock_guard start(r.start_mutex);
  {
    std::lock_guard lock(r.mutex);
    r.limit = limit;
    r.log = std::move(log);
    if (r.running) {
      r.wake.notify_all();
      return;
    }
    r.running = true;
  }
  r.thread = std::thread([&r] { r.Loop(); });
}

void StopEngineWatch() {
  EngineCalls& r = EngineCalls::Get();
  std::lock_guard start(r.start_mutex);
  {
    std::lock_guard lock(r.mutex);
    if (!r.running) return;
    r.running = false;
  }
  r.wake.notify_all();
  if (r.thread.joinable()) r.thread.join();
}

EngineCallCount CountEngineCalls(std::chrono::milliseconds over) {
  EngineCalls& r = EngineCalls::Get();
  const auto now = Clock::now();
  EngineCallCount count;
  std::lock_guard lock(r.mutex);
  for (EngineCall* c = r.head; c; c = c->NextLinked()) {
    ++count.calls;
    if (now - c->start_ >= over) ++count.longer;
  }
  return count;
}

std::vector<std::string> CancelAllEngineCalls() {
  EngineCalls& r = EngineCalls::Get();
  const auto now = Clock::now();
  std::vector<std::string> lines;
  std::lock_guard lock(r.mutex);
  for (EngineCall* c = r.head; c; c = c->NextLinked()) {
    lines.push_back(EngineCalls::Describe(*c, now));
    if (c->cancel_ != Cancel::allowed)
      lines.back() += "; não cancelada";
    else if (!c->cancelled_)
      EngineCalls::CancelCall(*c);
  }
  return lines;
}

EngineCall::EngineCall(Firebird::IAttachment* attachment, const std::string& what, Cancel cancel)
    : attachment_(attachment),
      what_(what),
      activity_(rtl::CurrentActivityScope()),
      start_(Clock::now()),
      cancel_(cancel) {
  EngineCalls& r = EngineCalls::Get();
  std::lock_guard lock(r.mutex);
  LinkAtFront(r.head);
}

EngineCall::~EngineCall() {
  EngineCalls& r = EngineCalls::Get();
  bool cancelled;
  {
    std::lock_guard lock(r.mutex);
    Unlink(r.head);
    cancelled = cancelled_;
  }
  if (!cancelled || !attachment_) return;
  // The cancel may have come as the call was returning: clear a request
  // still pending on the attachment so the session's next call is not hit.
  // A status of its own keeps the calling thread's error intact.
  Firebird::IStatus* status = fb::Master()->getStatus();
  Firebird::CheckStatusWrapper st(status);
  attachment_->cancelOperation(&st, fb_cancel_disable);
  st.init();
  attachment_->cancelOperation(&st, fb_cancel_enable);
  status->dispose();
}

}  // namespace db
