// Small text helpers of the HTTP server: percent-decoding of paths, HTML
// escaping, HTTP dates and cookie lookup. Pure functions without state;
// any thread may call them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace web::http_util {

// Decodes %XX escapes of a URL path ('+' stays '+'). Returns nothing when an
// escape is malformed or the result would hold a NUL byte.
std::optional<std::string> PercentDecode(std::string_view text);

// "Sun, 06 Nov 1994 08:49:37 GMT" (IMF-fixdate) for a point in time.
std::string FormatHttpDate(std::chrono::system_clock::time_point when);

// Parses an IMF-fixdate; nothing when the text is not one.
std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view text);

// The value of cookie `name` in a Cookie header ("a=1; b=2"); nothing when absent.
std::optional<std::string> FindCookie(std::string_view cookie_header, std::string_view name);

}  // namespace web::http_util
