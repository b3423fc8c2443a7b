/*
 * Returns the data module of the current request's session; it throws logic_error when there is no
 * application or no stored module.
 */
#include "pages/common/user_session.h"

#include <stdexcept>

#include "web/page/application.h"

TIWUserSession* UserSession() {
  web::TIWApplication* app = web::CurrentApplication();
  TIWUserSession* session = app ? app->DataAs<TIWUserSession>() : nullptr;
  if (!session) throw std::logic_error("UserSession() chamado fora de uma requisição de sessão.");
  return session;
}
