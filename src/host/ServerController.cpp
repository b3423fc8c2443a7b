/*
 * Configures the controller from the checked settings and, for each new session, gives that
 * session a data module built from the controller's own copy of those settings.
 */
#include "host/ServerController.h"

#include <memory>

#include "data/UserSessionUnit.h"
#include "web/page/application.h"

TIWServerController::TIWServerController(const data::Settings& settings) : settings_(settings) {
  Port = settings_.port;
  SessionTimeout = settings_.session_timeout_minutes;
  AllowMultipleSessionsPerUser = false;
  ShowLoadingAnimation = true;
  AppName = "MyApp";
  Description = "My IntraWeb Application";
  DisplayName = "IntraWeb Application";
  // The handler captures this, so the controller must outlive every call of OnNewSession.
  OnNewSession = [this](web::TIWApplication* ASession) {
    IWServerControllerBaseNewSession(ASession);
  };
}

void TIWServerController::IWServerControllerBaseNewSession(web::TIWApplication* ASession) {
  ASession->SetData(std::make_unique<TIWUserSession>(settings_));
}
