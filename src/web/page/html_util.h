// web/page/html_util.h: form-urlencoded bodies (escaping lives in escape.h,
// ASCII case in rtl/strings.h).
//
// Pure functions; any thread may call them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web {

// application/x-www-form-urlencoded: "a=1&b=x+y" -> {{"a","1"},{"b","x y"}}.
// Malformed percent escapes are kept as they stand.
std::vector<std::pair<std::string, std::string>> ParseFormUrlEncoded(std::string_view body);
std::string UrlDecode(std::string_view text);

}  // namespace web
