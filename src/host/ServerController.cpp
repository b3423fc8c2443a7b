#include "host/ServerController.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "data/user_session.h"
#include "web/page/application.h"

namespace {

int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value <= 0 || value > 1'000'000) {
    throw std::runtime_error(std::string("A variável ") + name + " deve ser um número inteiro positivo.");
  }
  return static_cast<int>(value);
}

}  // namespace

TIWServerController::TIWServerController() {
  Port = EnvInt("CLINIC_PORT", 3070);
  SessionTimeout = EnvInt("CLINIC_SESSION_TIMEOUT", 10);
  timeout_seconds_ = EnvInt("CLINIC_SESSION_TIMEOUT_SECONDS", SessionTimeout * 60);
  AllowMultipleSessionsPerUser = false;
  ShowLoadingAnimation = true;
  AppName = "MyApp";
  Description = "My IntraWeb Application";
  DisplayName = "IntraWeb Application";
  OnNewSession = [this](web::TIWApplication* ASession) { IWServerControllerBaseNewSession(ASession); };
}

void TIWServerController::IWServerControllerBaseNewSession(web::TIWApplication* ASession) {
  ASession->SetData(std::make_unique<TIWUserSession>());
}
