// data/settings.h: every setting of the clinic's programs, read from the
// environment and checked once at start, then passed down.
//
// The server's main, the printing program and the setup tool each call
// ReadSettings once, before any thread starts, and hand the result (or the
// part each needs) to whoever uses it: the server controller, each session's
// data module, the pages through their session. Nothing else reads the
// environment. Variables (empty counts as unset):
//   CLINIC_PORT              HTTP port, 1-65535 (3070)
//   CLINIC_ADDRESS           address the server listens on, an IPv4 or IPv6
//                            address (0.0.0.0: every interface)
//   CLINIC_SESSION_TIMEOUT   minutes without a request before a session ends,
//                            a positive whole number (10)
//   CLINIC_SESSION_TIMEOUT_SECONDS  the same in seconds, for tests (unset)
//   CLINIC_DB                the database: a plain path opens the file with
//                            the embedded engine, "host:path" goes through a
//                            server (<app folder>/dados/dados.fdb)
//   CLINIC_DB_USER           (sysdba)
//   CLINIC_DB_PASSWORD       (the built-in password; never logged or shown)
//   CLINIC_DB_WAIT_LIMIT     seconds a request may wait inside the database
//                            engine before it is cancelled, 1-3600 (10)
//   CLINIC_PRINTER_PROGRAM   the program "send to printer" starts
//                            (<app folder>/impressor)
//   CLINIC_PRINT_SPOOL       where the printing program leaves sheets when no
//                            printer is set up (<app folder>/spool)
//   CLINIC_MAX_SESSIONS      most sessions (each with its database
//                            connection) at once, a positive whole number (200)
//   CLINIC_MAX_SESSIONS_PER_ADDRESS  most sessions of one client address (30)
//   CLINIC_PRINT_SPOOL_DAYS  days a sheet stays in that folder, a positive
//                            whole number (7)
//   CLINIC_MAX_LIVE_STREAMS  open pages listening for other desks' changes
//                            at once (one connection each), a positive whole
//                            number (500)
//   CLINIC_MAX_LIVE_STREAMS_PER_SESSION  the same per session; the session's
//                            oldest gives way to a new one (10)
//   CLINIC_MAX_CONNECTIONS_PER_ADDRESS  open connections of one client
//                            address at once, a positive whole number (64)
//   CLINIC_HOSTS             the names and addresses browsers reach the server
//                            by, a comma list (a port after a name is
//                            ignored); a request naming any other host is
//                            refused (the machine's host name and interface
//                            addresses, localhost, 127.0.0.1 and [::1])
//   CLINIC_HTTPS             1: browsers reach the server over HTTPS through
//                            a TLS proxy, session cookies are Secure (0)
// A value that cannot work throws SettingsError, whose message (Portuguese,
// for the operator) names the variable. The structs are plain values: copy
// them freely; any thread may read a copy.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace data {

struct DatabaseSettings {
  std::string location;
  std::string user;
  std::string password;
};

struct Settings {
  std::string app_folder;  // the application folder, without a trailing '/'
  std::string address = "0.0.0.0";
  int port = 3070;
  int session_timeout_minutes = 10;
  int session_timeout_seconds = 600;
  DatabaseSettings database;
  int db_wait_limit_seconds = 10;
  std::string printer_program;
  std::string print_spool;
  int max_sessions = 200;
  int max_sessions_per_address = 30;
  int print_spool_days = 7;
  int max_live_streams = 500;
  int max_live_streams_per_session = 10;
  int max_connections_per_address = 64;
  // Lower case, IPv6 addresses in brackets, no port: as Host names them.
  std::vector<std::string> hosts;
  bool https = false;
};

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The settings of the environment, with defaults beside app_folder (the
// folder of the running executable in the programs; see rtl/executable_folder.h).
// Checks the values every program uses (port, address, session times).
Settings ReadSettings(const std::string& app_folder);

// What the server needs beyond the values: the page templates folder
// (<app folder>/Templates) can be read. Throws SettingsError naming it.
void CheckServerFolders(const Settings& settings);

// One line for the operator's log naming every setting but the password.
std::string DescribeSettings(const Settings& settings);

// Points FIREBIRD at <app folder>/firebird when it is not set and that folder
// holds firebird.conf, so the embedded engine reads the project's
// configuration (ServerMode = SuperClassic: the server, clinic-setup, gbak and
// isql-fb can open the same file at once). Call it at process start, before
// any thread starts and before the first connection.
void UseProjectFirebirdRoot(const std::string& app_folder);

}  // namespace data
