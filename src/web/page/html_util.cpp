/*
 * Decodes application/x-www-form-urlencoded text into ordered name/value pairs and lets a
 * request's handlers share one parse of its posted body. ParseFormUrlEncoded splits at '&' and at
 * the first '=' of each part, and decodes both sides with UrlDecode. PostedFields reuses
 * request.form when KeepPostedFields has filled it, and otherwise parses into the caller's buffer.
 */
#include "web/page/html_util.h"

namespace web {

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      // Both digits must exist and be hex: "%41" gives 'A', while "%4" at the end or "%zz" falls
      // to the last branch, and the '%' is copied as it stands.
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

FormFields ParseFormUrlEncoded(std::string_view body) {
  FormFields pairs;
  std::size_t pos = 0;
  // The condition `<=` also examines the part after a trailing '&'. Empty parts, as in "a=1&&b=2",
  // are skipped, and "a&b=" gives {"a",""},{"b",""}.
  while (pos <= body.size()) {
    std::size_t amp = body.find('&', pos);
    if (amp == std::string_view::npos) amp = body.size();
    std::string_view part = body.substr(pos, amp - pos);
    if (!part.empty()) {
      std::size_t eq = part.find('=');
      if (eq == std::string_view::npos) {
        pairs.emplace_back(UrlDecode(part), std::string());
      } else {
        pairs.emplace_back(UrlDecode(part.substr(0, eq)), UrlDecode(part.substr(eq + 1)));
      }
    }
    // After the last part, amp equals body.size(), so pos passes the end and the loop stops.
    pos = amp + 1;
  }
  return pairs;
}

const FormFields& PostedFields(const Request& request, FormFields& parsed) {
  if (request.form) return *request.form;
  parsed = ParseFormUrlEncoded(request.body);
  return parsed;
}

const FormFields& KeepPostedFields(const Request& request) {
  // The body is parsed at most once; later calls return the kept parse.
  if (!request.form) request.form = ParseFormUrlEncoded(request.body);
  return *request.form;
}

}  // namespace web
