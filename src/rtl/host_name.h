// rtl/host_name.h: a host as an HTTP Host header names it, in the one form
// that the server's host check and the CLINIC_HOSTS setting compare: lower
// case, an IPv6 address in brackets, no port, no final dot.
// Pure function: any thread may call it.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// "Agenda.Clinica.:3070" -> "agenda.clinica", "[::1]:80" -> "[::1]",
// "::1" -> "[::1]", "192.168.0.10" as it is. Empty when the text cannot be a
// host (empty, characters no host name or address has, over 255 bytes, an
// unclosed bracket).
std::string HostName(std::string_view text);

}  // namespace rtl
