// The server controller: the settings of the clinic's server and the
// new-session handler that gives each session its data module (page code
// reaches it through UserSession(), pages/common/user_session.h).
//
// main() registers TIWServerController once, before serving, with the
// settings it read and checked at start (the controller keeps a copy and
// hands it to every session's data module); the page
// framework then runs IWServerControllerBaseNewSession on a worker thread for
// each new session.
#pragma once

#include <string>

#include "data/settings.h"
#include "web/page/server_controller.h"

class TIWUserSession;

namespace web {
class TIWApplication;
}

enum TNonSSLRequest { nsAccept, nsRedirect, nsBlock };

class TIWServerController : public web::TIWServerControllerBase {
 public:
  explicit TIWServerController(const data::Settings& settings);

  struct {
    int Port = 0;                             // no HTTPS listener
    TNonSSLRequest NonSSLRequest = nsAccept;  // plain HTTP is served
    unsigned SSLVersions = 0;                 // no TLS version enabled
  } SSLOptions;

  // Session timeout in seconds: CLINIC_SESSION_TIMEOUT_SECONDS when set
  // (tests); otherwise SessionTimeout minutes.
  int SessionTimeoutSeconds() const override { return settings_.session_timeout_seconds; }

  // OnNewSession: creates the session's data module (connecting to the
  // database with the settings) and stores it in the session's Data slot.
  void IWServerControllerBaseNewSession(web::TIWApplication* ASession);

 private:
  const data::Settings settings_;  // written by the constructor only
};
