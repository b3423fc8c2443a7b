// Escaping of database texts for the places the pages put them: HTML text,
// HTML attribute values, JavaScript string literals, and JavaScript strings
// that sit inside an HTML attribute (onclick="return f('...')").
//
// Pure functions on UTF-8 text; any thread may call them. Multi-byte UTF-8
// sequences pass through unchanged, except U+2028/U+2029, which end a line
// in JavaScript and are written as escapes there.
#pragma once

#include <string>
#include <string_view>

namespace pages {

// & < > " ' become character references: safe in element text and in
// attribute values quoted with either kind of quote.
std::string HtmlEscape(std::string_view text);

// Backslash, both quotes, line breaks and control characters become
// JavaScript escapes, and < > & become \u003C \u003E \u0026 so the text can
// never close a <script> element. Safe inside '...' and "..." literals.
std::string JsEscape(std::string_view text);

// For a JavaScript string literal inside a double-quoted HTML attribute:
// JavaScript escapes first, then HTML escapes (the browser undoes them in the
// opposite order).
std::string JsInHtmlAttr(std::string_view text);

}  // namespace pages
