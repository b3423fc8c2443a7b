// One line of the operator's log: at most 2 KB, one line, cut between
// characters, whatever it quotes.
#include <gtest/gtest.h>

#include <string>

#include "rtl/log_line.h"

namespace {

// True when `text` is whole UTF-8 (no character cut).
bool WholeUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

TEST(LogLine, OneLineOfAtMostTwoKilobytes) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;  // empty: cut, checked below
  };
  const Case cases[] = {
      {"short", "Servidor parado.", "Servidor parado."},
      {"line breaks", "linha 1\nlinha 2\r\nfalsa\tcom tab", "linha 1 linha 2  falsa\tcom tab"},
      {"exactly the limit", std::string(rtl::kLogLineLimit, 'a'),
       std::string(rtl::kLogLineLimit, 'a')},
      {"a megabyte", "evento " + std::string(1'000'000, 'x'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string line = rtl::LogLine(c.text);
    EXPECT_LE(line.size(), rtl::kLogLineLimit);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    if (!c.expected.empty()) {
      EXPECT_EQ(line, c.expected);
      continue;
    }
    EXPECT_EQ(line.rfind(c.text.substr(0, 100), 0), 0u);
    const std::size_t kept = line.find("\u2026 (");
    ASSERT_NE(kept, std::string::npos);
    EXPECT_EQ(line.substr(kept),
              "\u2026 (" + std::to_string(c.text.size() - kept) + " bytes omitidos)");
  }
  // A cut never splits a character.
  std::string accents;
  while (accents.size() < 5000) accents += "\xc3\xa1";  // á
  for (std::size_t shift = 0; shift < 2; ++shift) {
    const std::string line = rtl::LogLine(std::string(shift, 'a') + accents);
    EXPECT_TRUE(WholeUtf8(line)) << shift;
    EXPECT_LE(line.size(), rtl::kLogLineLimit);
  }
}

}  // namespace
