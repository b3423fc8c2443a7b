#include "host/health.h"

#include <exception>
#include <utility>

#include "data/settings.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/transaction.h"

namespace host {

namespace {

constexpr auto kShareResultsWithin = std::chrono::seconds(1);

// The first line of a database message (Firebird's texts run over several).
std::string FirstLine(const std::string& text) {
  const std::size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

HealthCheck::HealthCheck(data::DatabaseSettings database,
                         std::function<void(const std::string&)> log)
    : database_(std::move(database)), log_(std::move(log)) {}

HealthCheck::Failure HealthCheck::ProbeDatabase(const data::DatabaseSettings& settings) {
  db::TIBDatabase database("Saude");
  db::TIBTransaction transaction("SaudeTr");
  transaction.SetDefaultDatabase(&database);
  database.SetDefaultTransaction(&transaction);
  database.DatabaseName = settings.location;
  database.Params.Add("user_name=" + settings.user);
  database.Params.Add("password=" + settings.password);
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

web::Response HealthCheck::operator()(const web::Request&) {
  std::string failure;
  {
    std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    if (!probed_ || now - last_probe_ >= kShareResultsWithin) {
      const Failure probe = ProbeDatabase(database_);
      failure = probe.reason;
      if (log_ && (!probed_ || failure.empty() != last_failure_.empty())) {
        if (!failure.empty())
          log_("Verificação de saúde: indisponível: " + failure + " (" + probe.detail + ")");
        else if (probed_)
          log_("Verificação de saúde: o banco de dados voltou a responder");
      }
      probed_ = true;
      last_probe_ = Clock::now();
      last_failure_ = failure;
    } else {
      failure = last_failure_;
    }
  }
  web::Response response;
  response.content_type = "text/plain; charset=utf-8";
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
