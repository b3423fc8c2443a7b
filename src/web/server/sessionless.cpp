/*
 * Looks up and runs the server's session-free handlers. FindSessionless matches the exact path
 * against the registered handlers, and AnswerSessionless wraps the match with a method check, a
 * no-store cache header and exception handling that turns any throw into a logged 500 page.
 */
#include "web/server/sessionless.h"

#include <exception>

#include "web/common/error_pages.h"

namespace web {

const SessionlessHandler* FindSessionless(const ServerOptions& options, const std::string& path) {
  auto it = options.sessionless.find(path);
  // An entry registered with an empty function counts as absent, so callers never invoke an empty
  // handler.
  return it == options.sessionless.end() || !it->second ? nullptr : &it->second;
}

Response AnswerSessionless(const SessionlessHandler& handler, const Request& request,
                           const std::function<void(const std::string&)>& log) {
  Response response;
  response.headers["Cache-Control"] = "no-store";
  if (request.method != "GET" && request.method != "HEAD") {
    response.status = 405;
    response.headers["Allow"] = "GET, HEAD";
    response.body = error_pages::HttpError(405);
    return response;
  }
  try {
    return handler(request);
  } catch (const std::exception& e) {
    if (log) log("Erro ao responder " + request.path + ": " + e.what());
    response.status = 500;
    response.body = error_pages::RequestFailed(e.what());
  } catch (...) {
    if (log) log("Erro desconhecido ao responder " + request.path);
    response.status = 500;
    response.body = error_pages::RequestFailed("erro desconhecido");
  }
  return response;
}

}  // namespace web
