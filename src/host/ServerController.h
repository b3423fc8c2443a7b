// The server controller: the settings of the clinic's server, the new-session
// handler that gives each session its data module, and UserSession(), through
// which page code reaches the current request's data module.
//
// main() registers TIWServerController once, before serving; the page
// framework then runs IWServerControllerBaseNewSession on a worker thread for
// each new session. UserSession() is valid only on a thread that is
// processing a request of a session (it reads the framework's per-thread
// current session).
#pragma once

#include <string>

#include "web/page/server_controller.h"

class TIWUserSession;

namespace web {
class TIWApplication;
}

enum TNonSSLRequest { nsAccept, nsRedirect, nsBlock };

class TIWServerController : public web::TIWServerControllerBase {
 public:
  TIWServerController();

  struct {
    int Port = 0;                                // no HTTPS listener
    TNonSSLRequest NonSSLRequest = nsAccept;     // plain HTTP is served
    unsigned SSLVersions = 0;                    // no TLS version enabled
  } SSLOptions;

  // Session timeout in seconds when CLINIC_SESSION_TIMEOUT_SECONDS is set
  // (tests); otherwise SessionTimeout minutes.
  int SessionTimeoutSeconds() const { return timeout_seconds_; }

  // OnNewSession: creates the session's data module (connecting to the
  // database) and stores it in the session's Data slot.
  void IWServerControllerBaseNewSession(web::TIWApplication* ASession);

 private:
  int timeout_seconds_;
};

// The data module of the session whose request this thread is processing.
// Throws when called outside a request.
TIWUserSession* UserSession();
