// web/page/html_util.h: form-urlencoded bodies (escaping lives in web/common/escape.h,
// ASCII case in rtl/strings.h).
//
// Pure functions; any thread may call them, but KeepPostedFields only the
// thread running the request (it fills request.form).
#pragma once

#include <string>
#include <string_view>

#include "web/app_handler.h"

namespace web {

// application/x-www-form-urlencoded: "a=1&b=x+y" -> {{"a","1"},{"b","x y"}}.
// Malformed percent escapes are kept as they stand.
FormFields ParseFormUrlEncoded(std::string_view body);

// The posted form of a request: the parse kept in request.form when the
// request was named for the log first (KeepPostedFields), otherwise its body
// parsed into `parsed`, which the caller keeps while it uses the result.
const FormFields& PostedFields(const Request& request, FormFields& parsed);

// Parses the body into request.form unless it is there already, and returns
// it: the handling of the same request then reads this parse.
const FormFields& KeepPostedFields(const Request& request);
std::string UrlDecode(std::string_view text);

}  // namespace web
