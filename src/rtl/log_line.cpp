// One log line, capped (see log_line.h).
#include "rtl/log_line.h"

namespace rtl {

namespace {

// Room kept for the note of the bytes left out.
constexpr std::size_t kNoteRoom = 40;

}  // namespace

std::string LogLine(std::string_view text) {
  std::size_t keep = text.size();
  if (keep > kLogLineLimit) {
    keep = kLogLineLimit - kNoteRoom;
    // Not inside a UTF-8 character: back off its continuation bytes.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  }
  std::string line(text.substr(0, keep));
  for (char& c : line) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7F) c = ' ';
  }
  if (keep < text.size())
    line += "\u2026 (" + std::to_string(text.size() - keep) + " bytes omitidos)";
  return line;
}

}  // namespace rtl
