// web/page/server_controller.h: the server controller (server settings and
// the new-session handler), the main form registration, and the factory the
// HTTP server uses to start a session.
//
// main() makes the two registrations, in this order, before serving:
//   web::SetServerControllerClass<TIWServerController>();  // creates the controller
//   web::SetAsMainForm<Tfprincipal>();
// and then hands web::MakeSessionFactory() to the server. For each new
// session the factory (on a worker thread) creates a TIWApplication, runs the
// controller's OnNewSession(app) (the host stores its data module in
// app->Data), then creates the main form and shows it (creation, then show
// handler), all with CurrentApplication() set to the new session. An
// exception from any step propagates to the server (error page, no session).
//
// The registrations are written once on the main thread before the server
// starts and only read afterwards, so they need no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "web/app_handler.h"
#include "web/page/object.h"

namespace web {

class TIWApplication;
class TIWAppForm;

class TIWServerControllerBase : public TObject {
 public:
  int Port = 8888;
  int SessionTimeout = 10;  // minutes without a request before a session ends
  bool ShowLoadingAnimation = true;
  bool AllowMultipleSessionsPerUser = false;
  std::string AppName;
  std::string Description;
  std::string DisplayName;
  // Seconds without a request before a session ends; the pages' heartbeat
  // runs a few times within it.
  virtual int SessionTimeoutSeconds() const { return SessionTimeout * 60; }
  // The server's body limit (ServerOptions::max_body): a page refuses a
  // larger post in the browser, with a message, before sending it.
  std::uint64_t MaxPostBytes = kDefaultMaxBodyBytes;
  // Runs for each new session before its main form is created.
  std::function<void(TIWApplication* ASession)> OnNewSession;
};

namespace detail {
void RegisterServerController(std::unique_ptr<TIWServerControllerBase> controller);
void RegisterMainForm(std::function<TIWAppForm*(TIWApplication*)> create);
// A new instance of the registered main form (not yet shown).
TIWAppForm* CreateMainForm(TIWApplication* app);
}  // namespace detail

// Creates the controller with the given constructor arguments (the host's
// settings, read once at start).
template <class T, class... Args>
void SetServerControllerClass(Args&&... args) {
  detail::RegisterServerController(std::make_unique<T>(std::forward<Args>(args)...));
}

template <class F>
void SetAsMainForm() {
  detail::RegisterMainForm([](TIWApplication* app) -> TIWAppForm* { return new F(app); });
}

// The registered controller; nullptr before SetServerControllerClass.
TIWServerControllerBase* ServerController();

// Builds new sessions as described above. Requires a registered main form.
SessionFactory MakeSessionFactory();

// Clears both registrations (tests).
void ResetRegistrationsForTesting();

}  // namespace web
