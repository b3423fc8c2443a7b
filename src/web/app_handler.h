// The seam between the HTTP server (connections, static files, sessions) and
// the page framework that answers a session's requests.
//
// The server owns the sessions. For every request that is not a static file
// it finds the browser's session by cookie (or makes a new one through the
// SessionFactory), locks it, and calls SessionApp::Handle on a worker thread.
// Handle is therefore never called twice at once for the same session; calls
// for different sessions run in parallel. The SessionApp is destroyed by the
// server (on a worker or the reaper thread) when its session ends, with the
// session lock held, never while Handle runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace web {

// The fields of a form-urlencoded body, decoded, in their order.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// One HTTP request as the page framework sees it.
struct Request {
  std::string method;                          // "GET", "POST"
  std::string path;                            // decoded path, without the query
  std::string query;                           // raw query string, without '?'
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;                            // the whole request body
  std::string client_address;                  // the peer's IP address, as text
  // The body's form fields as naming the request for the log parsed them
  // (DescribeRequest keeps its parse here: web::KeepPostedFields), read again by
  // its handling (web::PostedFields) instead of a second parse; empty until
  // then. Only the thread running the request's application code touches it.
  mutable std::optional<FormFields> form;
};

// The answer to one request.
struct Response {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  std::map<std::string, std::string> headers;  // extra headers (Cache-Control, Location, ...)
  // A failure this answer shows the user as a message (a handler that threw);
  // the server writes it to the operator's log. Empty when nothing failed.
  std::string failure;
  // Not zero: the application finishes this request later. The server
  // holds no worker meanwhile: it waits this long on a timer, then calls
  // SessionApp::Resume (the session locked again) for the answer; nothing
  // else of this response is sent.
  std::chrono::milliseconds resume_after{0};
};

// The largest request body the server takes by default (ServerOptions::
// max_body); pages refuse a larger post in the browser before sending it.
inline constexpr std::uint64_t kDefaultMaxBodyBytes = 1024 * 1024;

// Per-session application state (pages, data slot). Owned by the server's
// session; see the threading rules above.
class SessionApp {
 public:
  virtual ~SessionApp() = default;
  // Answers one request. May throw: the server's one catch answers with the
  // failure page and logs one line.
  virtual Response Handle(const Request& request) = 0;
  // The answer to the request whose Handle (or Resume) asked for a pause
  // (Response::resume_after), on a worker with the session locked, once
  // the pause is over. May throw, as Handle.
  virtual Response Resume() {
    Response r;
    r.status = 500;
    r.failure = "nada a continuar";
    return r;
  }
  // Something the user is to read with the session's next reply (an alert
  // after the page or the event's answer): how a request answered on its
  // behalf while it waited in the database ended. By default dropped.
  virtual void TellLater(const std::string& /*text*/) {}
  // Where a request lands, for the operator's log line of a failure ("página
  // Tfprincipal, evento BTNX.DoOnAsyncClick"); by default method and path.
  virtual std::string DescribeRequest(const Request& request) const {
    return request.method + " " + request.path;
  }
};

// Makes the application state of a new session. Runs on a worker thread.
// May throw: the server then answers with an error page naming the failure,
// keeps no session, and keeps serving.
using SessionFactory = std::function<std::unique_ptr<SessionApp>()>;

// Paths that belong to the application rather than to the static folders:
// exactly "/" and everything under "/$/". All other paths are static files.
inline bool IsApplicationPath(const std::string& path) {
  return path == "/" || path.rfind("/$/", 0) == 0;
}

// The pages' heartbeat: a POST here with the session cookie restarts the
// session's idle time (the server answers it without the application or the
// database); without a live session it gets the expired-session answer.
inline constexpr const char* kHeartbeatPath = "/$/alive";

// A page's live notices: a GET here with the session cookie and
// "?topico=<topic>&desde=<counter>" opens a stream of server-sent events
// ("text/event-stream") telling the counter of that topic whenever it
// changes (see web/server/live_topics.h); the first event, at once, when
// the counter is not `desde`. Without a live session it gets the
// expired-session answer; a topic the session was not granted, 403; the
// server's cap reached, 503.
inline constexpr const char* kLivePath = "/$/avisos";

// The application path a browser loads as a page ("/"); the others under
// "/$/" are the pages' event endpoints.
inline bool IsPagePath(const std::string& path) {
  return path == "/";
}

// A page's ordinary submit: the whole form posted by the browser, which
// leaves the page for the answer.
inline constexpr const char* kSubmitPath = "/$/submit";

// The application paths a page posts its events to from a script (all
// under "/$/" but the ordinary submit's): they are answered in JSON, a
// message as {"error": "..."}, which the page shows while it stays.
inline bool IsEventPath(const std::string& path) {
  return path.rfind("/$/", 0) == 0 && path != kSubmitPath;
}

}  // namespace web
