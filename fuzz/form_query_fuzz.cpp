// Fuzz target: form bodies and query strings as the pages decode them
// (application/x-www-form-urlencoded), and URL path decoding. Checks that
// decoding never grows a text and that a path decoded without error holds
// no NUL byte. Run by libFuzzer on one thread.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/page/html_util.h"
#include "web/server/http_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t total = 0;
  for (const auto& [name, value] : web::ParseFormUrlEncoded(text))
    total += name.size() + value.size();
  if (total > size) std::abort();
  if (web::UrlDecode(text).size() > size) std::abort();
  if (auto path = web::http_util::PercentDecode(text)) {
    if (path->size() > size || path->find('\0') != std::string::npos) std::abort();
  }
  return 0;
}
