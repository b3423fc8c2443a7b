/*
 * Keeps the registered controller and main-form creator in file-scope globals and builds sessions
 * from them. Each factory call creates an application, runs the new-session hook, then creates and
 * shows the main form, all inside a current-application scope. Pending releases are processed
 * before the session goes back to the server.
 */
#include "web/page/server_controller.h"

#include <stdexcept>

#include "web/page/application.h"
#include "web/page/form.h"

namespace web {

namespace {

// Written once on the main thread before serving; read-only afterwards.
std::unique_ptr<TIWServerControllerBase> g_controller;
std::function<TIWAppForm*(TIWApplication*)> g_main_form;

}  // namespace

namespace detail {

void RegisterServerController(std::unique_ptr<TIWServerControllerBase> controller) {
  g_controller = std::move(controller);
}

void RegisterMainForm(std::function<TIWAppForm*(TIWApplication*)> create) {
  g_main_form = std::move(create);
}

TIWAppForm* CreateMainForm(TIWApplication* app) {
  // An empty std::function would throw std::bad_function_call, so the missing registration is
  // reported as a logic_error with its own message instead.
  if (!g_main_form) throw std::logic_error("Nenhuma página principal foi registrada.");
  return g_main_form(app);
}

}  // namespace detail

TIWServerControllerBase* ServerController() {
  return g_controller.get();
}

SessionFactory MakeSessionFactory() {
  return []() -> std::unique_ptr<SessionApp> {
    auto app = std::make_unique<TIWApplication>();
    // The scope keeps CurrentApplication() on the new session through the hook, creation and show,
    // and ends when the lambda returns or throws.
    CurrentApplicationScope scope(app.get());
    if (g_controller && g_controller->OnNewSession) g_controller->OnNewSession(app.get());
    TIWAppForm* main = detail::CreateMainForm(app.get());
    main->Show();
    // Pages whose creation failed, or that released themselves, go now.
    app->ProcessReleases();
    return app;
  };
}

void ResetRegistrationsForTesting() {
  g_controller.reset();
  g_main_form = nullptr;
}

}  // namespace web
