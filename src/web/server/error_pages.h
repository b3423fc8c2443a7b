// The server's own pages in Brazilian Portuguese: expired session, failed
// session start, failed request and the short pages of HTTP errors.
// Pure functions; any thread may call them. Texts given to them are
// HTML-escaped here.
#pragma once

#include <string>
#include <string_view>

namespace web::pages {

// Answer to a request whose session cookie names no live session; links to a new one.
std::string SessionExpired();

// Answer when the session could not be created; names the failure.
std::string SessionStartFailed(std::string_view message);

// Answer when the application failed while handling a request.
std::string RequestFailed(std::string_view message);

// Short page for an HTTP error status (400, 403, 404, 405, 413, 414, 431, 500, 503).
std::string HttpError(int status);

// Portuguese reason text for a status ("Requisição inválida" for 400, ...).
std::string_view StatusText(int status);

}  // namespace web::pages
