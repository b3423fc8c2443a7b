/*
 * Builds session identifiers from 16 bytes of getrandom output, each byte written as two
 * lower-case hex digits, and checks whether a text has that 32-digit shape.
 */
#include "web/common/session_id.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace web {

std::string NewSessionId() {
  unsigned char bytes[16];
  std::size_t got = 0;
  // getrandom may fill fewer bytes than asked or be interrupted, so the loop asks again for the
  // rest, retries on EINTR and throws on any other error.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("Não foi possível gerar o identificador da sessão: ") +
                               std::strerror(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(32);
  for (unsigned char b : bytes) {
    // The high nibble comes first, so byte 0xA7 becomes "a7".
    id.push_back(kHex[b >> 4]);
    id.push_back(kHex[b & 15]);
  }
  return id;
}

bool IsSessionIdShape(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace web
