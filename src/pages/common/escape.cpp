/*
 * Implements the escapers. HtmlEscape defers to web::HtmlEscape, JsEscape walks the text byte by
 * byte, and JsInHtmlAttr chains the two with JavaScript first.
 */
#include "pages/common/escape.h"

#include <cstdio>

#include "web/page/html_util.h"

namespace pages {

std::string HtmlEscape(std::string_view text) { return web::HtmlEscape(text); }

std::string JsEscape(std::string_view text) {
  std::string out;
  // One eighth extra is reserved as headroom for escapes; longer output simply grows.
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<': out += "\\u003C"; break;
      case '>': out += "\\u003E"; break;
      case '&': out += "\\u0026"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else if (c == 0xE2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          // U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR.
          out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          // Skips the two continuation bytes already written. The i + 2 < size check leaves a
          // sequence cut short at the end byte for byte.
          i += 2;
        } else {
          // All other bytes, including the rest of multi-byte UTF-8, are copied unchanged.
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// HTML escapes go outermost because the browser decodes the attribute before it runs the script.
std::string JsInHtmlAttr(std::string_view text) { return HtmlEscape(JsEscape(text)); }

}  // namespace pages
