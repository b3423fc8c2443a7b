// web/page/html_util.h: text helpers of the page framework: HTML escaping,
// JSON string quoting, and form-urlencoded bodies.
//
// Pure functions; any thread may call them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web {

// & < > " ' as character references (safe in text and in quoted attributes).
void AppendHtmlEscaped(std::string& out, std::string_view text);
std::string HtmlEscape(std::string_view text);

// A JSON string literal (with its quotes). < > & and U+2028/U+2029 are
// written as \u escapes, so the literal is also safe inside a <script>
// element and is a valid JavaScript string literal.
void AppendJsonString(std::string& out, std::string_view text);
std::string JsonString(std::string_view text);

// application/x-www-form-urlencoded: "a=1&b=x+y" -> {{"a","1"},{"b","x y"}}.
// Malformed percent escapes are kept as they stand.
std::vector<std::pair<std::string, std::string>> ParseFormUrlEncoded(std::string_view body);
std::string UrlDecode(std::string_view text);

}  // namespace web
