// The server's own answers at fixed paths (ServerOptions::sessionless), such
// as a monitoring probe: they run without any session, so a probe every few
// seconds neither creates sessions nor keeps one alive.
//
// Called by the connection for application paths, before the session is
// looked up; AnswerSessionless runs on a worker thread of the pool. Any
// thread may call FindSessionless.
#pragma once

#include <functional>
#include <string>

#include "web/app_handler.h"
#include "web/server/http_server.h"

namespace web {

using SessionlessHandler = std::function<Response(const Request&)>;

// The handler registered for exactly this path, or null.
const SessionlessHandler* FindSessionless(const ServerOptions& options, const std::string& path);

// Runs the handler for a GET or HEAD (405 for other methods). A throwing
// handler gives a 500 page and one line in the log. Never throws.
Response AnswerSessionless(const SessionlessHandler& handler, const Request& request,
                           const std::function<void(const std::string&)>& log);

}  // namespace web
