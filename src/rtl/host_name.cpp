// The one form of a host name or address (see host_name.h).
#include "rtl/host_name.h"

#include <algorithm>

#include "rtl/strings.h"

namespace rtl {

std::string HostName(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string host;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return {};
    if (close + 1 < text.size() && text[close + 1] != ':') return {};
    host = std::string(text.substr(0, close + 1));
  } else if (std::count(text.begin(), text.end(), ':') > 1) {
    host = "[" + std::string(text) + "]";  // a bare IPv6 address
  } else {
    host = std::string(text.substr(0, text.find(':')));
  }
  if (host.size() > 1 && host.back() == '.') host.pop_back();
  if (host.empty() || host.size() > 255 || host == "[]") return {};
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == ':' || c == '[' || c == ']';
    if (!ok) return {};
  }
  return LowerAscii(host);
}

}  // namespace rtl
