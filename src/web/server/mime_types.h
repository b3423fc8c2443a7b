// Content types of the static files the server sends, chosen by file
// extension. Pure function; any thread may call it.
#pragma once

#include <string_view>

namespace web {

// The Content-Type for a file name ("app.js" -> "text/javascript; charset=utf-8").
// Unknown extensions get "application/octet-stream".
std::string_view MimeTypeFor(std::string_view file_name);

}  // namespace web
