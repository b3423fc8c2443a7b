/*
 * Splits one layout-file line into a keyword and its words, and turns values and numbers back into
 * the text the writer puts out. Split walks the line with one shared index. It hands bare runs to
 * ReadBare and quoted runs to ReadQuoted, and each leaves the index just past what it read. Quote
 * and ReadQuoted use the same escape table, so ReadQuoted turns anything Quote escapes back into
 * the same character.
 */
#include "report/layout_text.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>
#include <stdexcept>

#include "rtl/strings.h"

namespace report::text {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

bool IsBareChar(char c) {
  return rtl::IsAsciiAlnum(c) || c == '_' || c == '-' || c == '.' || c == '+' || c == '/';
}

// The escapes of a quoted value: the character and the letter after '\\'.
constexpr std::pair<char, char> kEscapes[] = {
    {'\\', '\\'}, {'"', '"'}, {'\n', 'n'}, {'\t', 't'}, {'\r', 'r'}};

// Reads a quoted value starting at s[i] == '"'; leaves i after the closing quote.
std::string ReadQuoted(std::string_view s, size_t& i) {
  std::string out;
  ++i;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      ++i;
      return out;
    }
    if (c == '\\') {
      // A backslash as the last character has no letter after it; breaking out of the loop ends on
      // the unclosed-quote error.
      if (i + 1 >= s.size()) break;
      const char e = s[i + 1];
      const auto* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                        [e](const auto& k) { return k.second == e; });
      if (escape == std::end(kEscapes))
        throw std::invalid_argument(std::string("sequência de escape desconhecida \\") + e);
      out += escape->first;
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
  throw std::invalid_argument("aspas sem fechamento");
}

// Stops at a blank, a quote or '=', so the caller can tell key=value from a plain word by the
// character the index is left on.
std::string ReadBare(std::string_view s, size_t& i) {
  const size_t start = i;
  while (i < s.size() && !IsBlank(s[i]) && s[i] != '"' && s[i] != '=') ++i;
  return std::string(s.substr(start, i - start));
}

}  // namespace

Line Split(std::string_view s) {
  Line line;
  size_t i = 0;
  auto skip = [&] {
    while (i < s.size() && IsBlank(s[i])) ++i;
  };
  skip();
  line.keyword = ReadBare(s, i);
  if (line.keyword.empty()) throw std::invalid_argument("linha sem palavra-chave");
  while (true) {
    skip();
    if (i >= s.size()) break;
    // After skip, s[i] is never blank, so this catches a word that starts straight after the
    // previous one, as the b in caption="x"b.
    if (!IsBlank(s[i]) && i > 0 && !IsBlank(s[i - 1]))
      throw std::invalid_argument("falta um espaço entre os atributos");
    Word w;
    if (s[i] == '"') {
      w.value = ReadQuoted(s, i);
    } else {
      std::string first = ReadBare(s, i);
      if (i < s.size() && s[i] == '=') {
        if (first.empty()) throw std::invalid_argument("atributo sem nome antes de '='");
        ++i;
        w.key = std::move(first);
        if (i < s.size() && s[i] == '"') {
          w.value = ReadQuoted(s, i);
        } else {
          w.value = ReadBare(s, i);
          // Catches a bare value that runs straight into a quote or another '=', as in a=b=c.
          if (i < s.size() && (s[i] == '"' || s[i] == '='))
            throw std::invalid_argument("valor do atributo " + w.key + " malformado");
        }
      } else if (i < s.size() && s[i] == '"') {
        throw std::invalid_argument("aspas no meio de uma palavra");
      } else {
        w.value = std::move(first);
      }
    }
    line.words.push_back(std::move(w));
  }
  return line;
}

std::string Quote(std::string_view value) {
  // An empty value is quoted, giving "", because written bare it would leave no word to read back.
  bool bare = !value.empty();
  for (char c : value)
    if (!IsBareChar(c)) bare = false;
  if (bare) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    const auto* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                      [c](const auto& k) { return k.first == c; });
    if (escape == std::end(kEscapes)) {
      out += c;
    } else {
      out += '\\';
      out += escape->second;
    }
  }
  out += '"';
  return out;
}

std::string Number(double v) {
  // Also catches -0.0, which compares equal to 0 and which to_chars would write as -0.
  if (v == 0) return "0";
  char buf[64];
  // Without a precision argument, to_chars writes the shortest text that reads back to the same
  // double, e.g. 6.35 rather than 6.3499999999999996.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) throw std::invalid_argument("número impossível de escrever");
  return std::string(buf, end);
}

}  // namespace report::text
