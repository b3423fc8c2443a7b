// Base64 (RFC 4648, with padding) for the pictures stored in layout files.
// Pure functions; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace report {

std::string Base64Encode(std::string_view bytes);

// The decoded bytes, or nothing when the text is not valid base64.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace report
