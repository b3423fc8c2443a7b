// web/common/escape.h: the one place where text is escaped for where it lands
// in what the server sends: HTML text and quoted attribute values, a
// JavaScript string literal, a JavaScript string inside an HTML attribute
// (onclick="f('...')"), a JavaScript string that is assigned to innerHTML,
// a JSON string literal, and a component of a URL. Builders of pages and scripts escape what they
// splice with these; their callers pass plain text.
//
// Pure functions on UTF-8 text; any thread may call them. Multi-byte UTF-8
// sequences pass through unchanged, except U+2028/U+2029, which end a line
// in JavaScript and are written as escapes there.
#pragma once

#include <string>
#include <string_view>

namespace web {

// HTML text and attribute values: & < > " ' become character references,
// safe in element text and in values quoted with either kind of quote.
void AppendHtmlEscaped(std::string& out, std::string_view text);
std::string HtmlEscape(std::string_view text);

// The content of a JavaScript string literal: backslash, both quotes, line
// breaks and control characters become JavaScript escapes, and < > & become
// \u003C \u003E \u0026 so the text can never close a <script> element. Safe
// inside '...' and "..." literals. A text that needs none is copied as it is.
void AppendJsEscaped(std::string& out, std::string_view text);
std::string JsEscape(std::string_view text);

// A JavaScript string literal's content inside a double-quoted HTML
// attribute: JavaScript escapes first, then HTML escapes (the browser undoes
// them in the opposite order).
std::string JsInHtmlAttr(std::string_view text);

// A JavaScript string literal's content for element.innerHTML = "...": HTML
// escapes first, then JavaScript escapes.
std::string JsForInnerHtml(std::string_view text);

// A JSON string literal (with its quotes). < > & and U+2028/U+2029 are
// written as \u escapes, so the literal is also safe inside a <script>
// element and is a valid JavaScript string literal.
void AppendJsonString(std::string& out, std::string_view text);
std::string JsonString(std::string_view text);

// A component of a URL (a query value such as ?text=...): every byte but
// A-Z a-z 0-9 - . _ ~ becomes %XX (UTF-8 bytes one by one, a blank %20).
std::string UrlComponentEscape(std::string_view text);

}  // namespace web
