// host::HealingSessions: sessions whose database connection heals.
//
// Wraps the page framework's session factory. Before each request of a
// session whose last request found its attachment gone (a connection-level
// error, db/outage.h), the session's data module attaches again and reruns
// its creation steps (TIWUserSession::Reattach); the user is told in the
// page what was under way and is lost. While the database stays unreachable
// the request is answered at once with "Banco de dados indisponível" (an
// alert for the pages' events, a short page otherwise) without running the
// page; the operator's log hears of the outage from the outage record, once
// a minute, not from every request.
//
// Threads: as any SessionApp (web/app_handler.h): Handle and Resume run on a
// worker with the session locked.
#pragma once

#include "web/app_handler.h"

namespace host {

web::SessionFactory HealingSessions(web::SessionFactory pages);

// The answer to a request while the database cannot be reached: JSON with
// the message for the pages' events (web::IsEventPath), a 503 page otherwise.
web::Response DatabaseUnavailable(const web::Request& request);

}  // namespace host
