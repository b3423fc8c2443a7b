/*
 * Answers the health path by opening a short connection of its own and reading one configuration
 * row on a detached thread, so the answer comes within kProbeWait. operator() serialises callers
 * on mutex_ and reuses the last answer for a second; otherwise it calls Check. Check joins the
 * probe already running or starts one, then releases mutex_ while it waits on the probe's own
 * mutex and condition variable. A probe still running when the wait times out stays in running_,
 * so the next check waits on it instead of starting another. Engine calls held past the wait limit
 * turn a good probe into a failure, and the log hears only of changes.
 */
#include "host/health.h"

#include <exception>
#include <thread>
#include <utility>

#include "data/settings.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/engine_watch.h"
#include "db/transaction.h"

namespace host {

namespace {

// Within this window after a probe, every caller gets last_failure_ without touching the database.
constexpr auto kShareResultsWithin = std::chrono::seconds(1);

// The first line of a database message (Firebird's texts run over several).
std::string FirstLine(const std::string& text) {
  // A text without a newline is returned whole; "a\nb" gives "a".
  const std::size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

HealthCheck::HealthCheck(data::DatabaseSettings database, std::chrono::milliseconds wait_limit,
                         std::function<void(const std::string&)> log)
    : database_(std::move(database)), wait_limit_(wait_limit), log_(std::move(log)) {}

HealthCheck::Failure HealthCheck::ProbeDatabase(const data::DatabaseSettings& settings) {
  // Declared before the transaction, the database is destroyed after it, so the transaction's
  // destructor rolls back while its database still exists.
  db::TIBDatabase database("Saude");
  db::TIBTransaction transaction("SaudeTr");
  transaction.SetDefaultDatabase(&database);
  database.SetDefaultTransaction(&transaction);
  database.DatabaseName = settings.location;
  database.Params.Add("user_name=" + settings.user);
  database.Params.Add("password=" + settings.password);
  // An open failure and a read failure give different reasons, and only the engine's first line
  // goes into detail.
  try {
    database.Open();
  } catch (const std::exception& e) {
    return {"não foi possível abrir o banco de dados", FirstLine(e.what())};
  }
  try {
    db::TIBQuery query("SaudeQuery");
    query.SetDatabase(&database);
    query.SQL.Add("SELECT FIRST 1 CODCONF FROM CONFIGURACOES");
    query.Open();
    query.Close();
  } catch (const std::exception& e) {
    return {"o banco de dados abriu, mas não respondeu à leitura da agenda", FirstLine(e.what())};
  }
  return {};
}

HealthCheck::Failure HealthCheck::Check(std::unique_lock<std::mutex>& lock) {
  std::shared_ptr<Probe> probe = running_;
  if (probe) {
    // One ended since it was last waited for gave its answer then: a new one.
    std::lock_guard state(probe->mutex);
    // A probe that finished after its waiters timed out holds a stale result, so a fresh probe is
    // started instead of reusing it.
    if (probe->done) probe.reset();
  }
  if (!probe) {
    probe = std::make_shared<Probe>();
    running_ = probe;
    // The thread holds its own copy of the settings and a shared pointer to the probe, so it may
    // outlive this HealthCheck. It is detached because an engine call may not return in time.
    std::thread([probe, database = database_] {
      Failure result = ProbeDatabase(database);
      std::lock_guard done(probe->mutex);
      probe->result = std::move(result);
      probe->done = true;
      probe->done_cv.notify_all();
    }).detach();
  }
  // mutex_ is released during the wait, so other callers see running_ and join this probe instead
  // of queueing.
  lock.unlock();
  Failure result;
  {
    std::unique_lock wait(probe->mutex);
    // kProbeWait of 1500 ms formats as "1,5 s": 1500/1000 = 1, and 1500%1000/100 = 5.
    if (probe->done_cv.wait_for(wait, kProbeWait, [&] { return probe->done; }))
      result = probe->result;
    else
      result = {"o banco de dados não respondeu à verificação em " +
                    std::to_string(kProbeWait.count() / 1000) + "," +
                    std::to_string(kProbeWait.count() % 1000 / 100) + " s",
                "verificação ainda em andamento"};
  }
  // Retaken because the caller's lock expects to own mutex_ and then updates the shared fields.
  lock.lock();
  // Only a finished probe is cleared. A timed-out one stays so that no second thread enters the
  // engine, and a running_ already replaced by another caller is left alone.
  if (running_ == probe) {
    std::lock_guard state(probe->mutex);
    if (probe->done) running_.reset();
  }
  return result;
}

web::Response HealthCheck::operator()(const web::Request&) {
  std::string failure;
  // Requests held in the engine past the limit: the clinic is not served,
  // whatever a new connection reads.
  const std::size_t held = wait_limit_.count() > 0 ? db::CountEngineCalls(wait_limit_).longer : 0;
  {
    std::unique_lock lock(mutex_);
    const Clock::time_point now = Clock::now();
    // With last_probe_ at 10.2 s, a request at 11.0 s reuses last_failure_, while one at 11.3 s
    // probes again.
    if (!probed_ || now - last_probe_ >= kShareResultsWithin) {
      Failure probe = Check(lock);
      // Held calls fail only an otherwise good answer: with 2 held and a 30 s limit the reason
      // reads "2 pedidos esperam no banco de dados há mais de 30 s".
      if (probe.reason.empty() && held > 0) {
        probe.reason =
            std::to_string(held) + (held == 1 ? " pedido espera" : " pedidos esperam") +
            " no banco de dados há mais de " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait_limit_).count()) +
            " s";
        probe.detail = "pedidos presos no banco de dados";
      }
      failure = probe.reason;
      // The first answer is logged only when it fails; after that, only a flip between empty and
      // non-empty failure is logged, and a change of reason is not.
      if (log_ && (!probed_ || failure.empty() != last_failure_.empty())) {
        if (!failure.empty())
          log_("Verificação de saúde: indisponível: " + failure + " (" + probe.detail + ")");
        else if (probed_)
          log_("Verificação de saúde: o banco de dados voltou a responder");
      }
      probed_ = true;
      // Stamped after the wait, so the sharing window starts when the answer is known.
      last_probe_ = Clock::now();
      last_failure_ = failure;
    } else {
      // A shared answer ignores this caller's held count and repeats the one built by the caller
      // that probed.
      failure = last_failure_;
    }
  }
  web::Response response;
  response.content_type = "text/plain; charset=utf-8";
  // no-store keeps caches from replaying an old health answer.
  response.headers["Cache-Control"] = "no-store";
  if (failure.empty()) {
    response.status = 200;
    response.body = "ok: banco de dados acessível\n";
  } else {
    response.status = 503;
    response.body = "indisponível: " + failure + "\n";
  }
  return response;
}

}  // namespace host
