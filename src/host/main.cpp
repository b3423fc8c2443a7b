// The clinic's server: reads and checks its settings (data/settings.h; exit
// code 2 and a message naming the setting when one cannot work), logs them
// without the password, registers the server controller and the agenda page
// as the main page, refuses a database older than this build (exit code 3,
// the message names `clinic-setup --upgrade`), then serves HTTP (port 3070 by
// default) until SIGINT or SIGTERM. Writes its own log to standard output.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "data/settings.h"
#include "db/engine_watch.h"
#include "db/outage.h"
#include "db/error.h"
#include "host/ServerController.h"
#include "host/healing_session.h"
#include "host/health.h"
#include "host/private_sheets.h"
#include "pages/agenda/uprincipal.h"
#include "pages/common/operator_log.h"
#include "printing/day_sheet.h"
#include "printing/print_queue.h"
#include "printing/record_sheet.h"
#include "rtl/executable_folder.h"
#include "rtl/log_line.h"
#include "schema_version.h"
#include "web/page/application.h"
#include "web/server/http_server.h"

namespace {

std::mutex log_mutex;  // guards std::cout for log lines from several threads

// Every line of the server's log comes here: one line, capped (rtl/log_line.h).
void Log(const std::string& line) {
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  const std::string capped = rtl::LogLine(line);
  std::lock_guard<std::mutex> lock(log_mutex);
  std::cout << stamp << ' ' << capped << std::endl;
}

}  // namespace

int main() {
  // Every setting is read and checked once, here, before anything starts; a
  // value that cannot work ends the start with a message naming it.
  data::Settings settings;
  try {
    settings = data::ReadSettings(rtl::ExecutableFolder());
    data::CheckServerFolders(settings);
  } catch (const data::SettingsError& e) {
    Log(std::string("Configuração inválida: ") + e.what());
    return 2;
  }
  Log(data::DescribeSettings(settings));
  try {
    web::SetApplicationPath(settings.app_folder);
    web::SetServerControllerClass<TIWServerController>(settings);
    web::SetAsMainForm<Tfprincipal>();

    const std::filesystem::path app = settings.app_folder;
    // The project's Firebird configuration lets tools (gbak, isql) open the
    // embedded database while the server runs.
    data::UseProjectFirebirdRoot(settings.app_folder);
    // The pages use columns the upgrade steps add: a database that lacks a
    // step is refused with the command that upgrades it. One that cannot be
    // opened now is served anyway (the health answer and every page say so).
    try {
      clinic_setup::RequireCurrentSchema(settings.database.location, settings.database.user,
                                         settings.database.password);
    } catch (const clinic_setup::OutdatedSchema& e) {
      Log(e.what());
      return 3;
    } catch (const db::DatabaseError& e) {
      Log(std::string("Aviso: não foi possível verificar a versão do banco de dados: ") + e.what());
    }
    // A request stuck inside the engine is cancelled after the limit; its
    // user is told and the session goes on.
    db::StartEngineWatch(std::chrono::seconds(settings.db_wait_limit_seconds), Log);
    // A database that cannot be reached is logged when it goes, once a
    // minute while it stays away, and when it comes back.
    db::SetOutageLog(Log);

    // The server's options come from the settings, as the controller's do;
    // the body limit is the framework's default on both sides
    // (web::kDefaultMaxBodyBytes), which the pages check before posting.
    web::ServerOptions options;
    // Every interface by default, so the receptionists' machines reach the
    // server; tests listen on loopback only.
    options.address = settings.address;
    options.port = static_cast<std::uint16_t>(settings.port);
    options.wwwroot = app / "wwwroot";
    options.files = app / "files";
    options.session_timeout = std::chrono::seconds(settings.session_timeout_seconds);
    options.log = Log;
    // A stop ends within 10 s: requests still inside the engine after half
    // the deadline are cancelled; past it, what is left is abandoned.
    options.stop_deadline = std::chrono::seconds(8);
    options.cancel_work = [] { return db::CancelAllEngineCalls(); };
    options.max_sessions = static_cast<std::size_t>(settings.max_sessions);
    options.max_sessions_per_address = static_cast<std::size_t>(settings.max_sessions_per_address);
    options.max_live_streams = static_cast<std::size_t>(settings.max_live_streams);
    options.max_live_streams_per_session =
        static_cast<std::size_t>(settings.max_live_streams_per_session);
    options.max_connections_per_address =
        static_cast<std::size_t>(settings.max_connections_per_address);
    // Only the names this server is reached by (DNS rebinding reaches nothing).
    options.hosts = settings.hosts;
    options.secure_cookies = settings.https;
    // Monitoring's probe: answered without a session.
    auto health = std::make_shared<host::HealthCheck>(
        settings.database, std::chrono::seconds(settings.db_wait_limit_seconds), Log);
    options.sessionless[host::kHealthPath] = [health](const web::Request& r) {
      return (*health)(r);
    };

    // Printed sheets are served only to the session that printed them.
    const host::PrivateSheets sheets(
        options.wwwroot, {printing::kRecordSheetNamePrefix, printing::kDaySheetNamePrefix}, Log);
    // A sheet left in the spool (and its file), a printing program ended at
    // its limit: the operator reads them here, the receptionist in words.
    printing::PrintQueue::Shared().SetLog(Log);
    pages::SetOperatorLog(Log);
    web::HttpServer server(options, host::HealingSessions(web::MakeSessionFactory()));
    try {
      server.Start();
    } catch (const std::exception& e) {
      Log(std::string("Error: ") + e.what());
      return 1;
    }
    server.StopOnSignals();
    Log("Servidor da agenda ouvindo na porta " + std::to_string(server.Port()));
    server.Wait();
    db::StopEngineWatch();
    Log("Servidor parado.");
    return 0;
  } catch (const std::exception& e) {
    Log(std::string("Error: ") + e.what());
    return 1;
  }
}
