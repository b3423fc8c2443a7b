// The server's own pages in Brazilian Portuguese: expired session, failed
// session start, failed request and the short pages of HTTP errors. Every
// failed request of the server and of the page framework is answered with
// FailureResponse, so the browser sees one kind of error page. Both the
// server (server/) and the page framework (page/) use them.
// Pure functions; any thread may call them. Texts given to them are
// HTML-escaped here.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/app_handler.h"

namespace web::error_pages {

// Answer to a request whose session cookie names no live session; links to a new one.
std::string SessionExpired();

// Answer to a new browser while the server holds as many sessions as it may.
std::string ServerFull();

// Answer when the session could not be created; names the failure.
std::string SessionStartFailed(std::string_view message);

// Answer when the application failed while handling a request.
std::string RequestFailed(std::string_view message);

// An HTML answer with this status that no cache keeps.
Response HtmlResponse(int status, std::string body);

// The failed-request page with this status, naming the failure.
Response FailureResponse(int status, std::string_view message);

// The JSON answer to a page's event that failed or was refused,
// {"error": message}, with this status; the page shows the message and
// stays. No cache keeps it.
Response JsonErrorResponse(int status, std::string_view message);

// The JSON answer to a page's event whose body is over the limit (in bytes):
// an alert saying so, which the page shows while keeping what was typed.
std::string TooLargeEventReply(std::uint64_t limit);

// The answer to a request stuck inside the database past the wait limit,
// given by the server while the request goes on waiting: for an event of a
// page, a message the page shows; otherwise a page. Status 503.
Response DatabaseStuck(const Request& request, std::chrono::milliseconds limit);

// The answer to a request of a session whose earlier request is still stuck
// inside the database: it was not done. Status 503, as DatabaseStuck.
Response StillWaiting(const Request& request);

// Short page for an HTTP error status (400, 403, 404, 405, 413, 414, 431, 500, 503).
std::string HttpError(int status);

// Portuguese reason text for a status ("Requisição inválida" for 400, ...).
std::string_view StatusText(int status);

}  // namespace web::error_pages
