// The one form of a host name or address (see host_name.h).
#include "rtl/host_name.h"

#include <algorithm>

#include "rtl/strings.h"

namespace rtl {

std::string HostName(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string_view host = text, port;
  std::string bracketed;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return {};
    host = text.substr(0, close + 1);
    port = text.substr(close + 1);
  } else if (std::count(text.begin(), text.end(), ':') > 1) {
    bracketed = "[" + std::string(text) + "]";  // a bare IPv6 address
    host = bracketed;
  } else if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon);
  }
  // Nothing but a port may follow the host.
  if (!port.empty()) {
    if (port.size() < 2 || port.size() > 6 || port.front() != ':') return {};
    for (char c : port.substr(1))
      if (c < '0' || c > '9') return {};
  }
  if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
  if (host.empty() || host.size() > 255 || host == "[]") return {};
  // A name: letters, digits, '-', '.', '_'; an IPv6 address: hex digits,
  // ':' and '.' between its brackets.
  const bool ipv6 = host.front() == '[';
  const std::string_view inner = ipv6 ? host.substr(1, host.size() - 2) : host;
  for (char c : inner) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    const bool ok = ipv6 ? hex || c == ':' || c == '.'
                         : hex || (c >= 'g' && c <= 'z') || (c >= 'G' && c <= 'Z') || c == '-' ||
                               c == '.' || c == '_';
    if (!ok) return {};
  }
  return LowerAscii(host);
}

}  // namespace rtl
