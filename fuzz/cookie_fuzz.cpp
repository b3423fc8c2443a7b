// Fuzz target: the Cookie header lookup of the session cookie. The first
// byte picks the cookie name looked for (the session's "SID" or one taken
// from the input) so names with odd characters are tried too. A value found
// is always a part of the header. Run by libFuzzer on one thread.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/server/http_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string_view name = "SID";
  if (data[0] & 1) {  // the name is the input's text up to the first '|'
    std::size_t bar = input.find('|');
    if (bar == std::string_view::npos) return 0;
    name = input.substr(0, bar);
    input.remove_prefix(bar + 1);
  }
  if (auto value = web::http_util::FindCookie(input, name)) {
    if (input.find(*value) == std::string_view::npos) std::abort();
  }
  return 0;
}
