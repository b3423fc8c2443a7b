// The header fields every answer of the HttpServer carries, whatever wrote
// it (Connection::Send for the parsed answers, the live stream's head and
// the out-of-descriptors refusal written by hand): no page of another site
// may frame ours (clickjacking), the browser takes each file for the type
// we name, and the address of a page never leaves for another site.
//
// The content policy keeps the pages' inline scripts and handlers working
// (the templates and the page framework use them): it sets where pages may
// be framed, base and form targets and plugins, not where scripts come from.
// Static files, which the application's modal windows show in frames of its
// own pages (the sheets' PDF), may be framed by our pages alone:
// Framing::kSameOrigin. The application's own answers never.
//
// Constants and pure functions: any thread may use them.
#pragma once

#include <array>
#include <boost/beast/core/string.hpp>
#include <string>
#include <string_view>

namespace web {

enum class Framing { kNone, kSameOrigin };

struct HeaderField {
  std::string_view name;
  std::string_view value;
};

inline constexpr std::array<HeaderField, 4> kSecurityHeaders = {{
    {"Content-Security-Policy",
     "frame-ancestors 'none'; base-uri 'self'; form-action 'self'; object-src 'none'"},
    {"X-Frame-Options", "DENY"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "same-origin"},
}};

// A static file, shown perhaps in the application's own modal window.
inline constexpr std::array<HeaderField, 4> kFramableSecurityHeaders = {{
    {"Content-Security-Policy", "frame-ancestors 'self'"},
    {"X-Frame-Options", "SAMEORIGIN"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "same-origin"},
}};

inline const std::array<HeaderField, 4>& SecurityHeaders(Framing framing) {
  return framing == Framing::kSameOrigin ? kFramableSecurityHeaders : kSecurityHeaders;
}

// Sets them on a Beast message.
template <class Message>
void SetSecurityHeaders(Message& message, Framing framing = Framing::kNone) {
  for (const HeaderField& field : SecurityHeaders(framing))
    message.set(boost::beast::string_view(field.name.data(), field.name.size()),
                boost::beast::string_view(field.value.data(), field.value.size()));
}

// The same as header lines ("Name: value\r\n" each), for answers written by hand.
inline std::string SecurityHeaderLines() {
  std::string lines;
  for (const HeaderField& field : kSecurityHeaders) {
    lines += field.name;
    lines += ": ";
    lines += field.value;
    lines += "\r\n";
  }
  return lines;
}

}  // namespace web
