// Session identifiers (the server's session cookie; the page framework's
// page tokens are made the same way): 128 bits from the operating system's
// random source, written as 32 lower-case hex digits. Any thread may call these.
#pragma once

#include <string>
#include <string_view>

namespace web {

// A new identifier. Throws std::runtime_error when the OS source fails.
std::string NewSessionId();

// True when `text` has the form of an identifier (32 lower-case hex digits).
bool IsSessionIdShape(std::string_view text);

}  // namespace web
