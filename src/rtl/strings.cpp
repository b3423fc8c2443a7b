// Number texts with a decimal comma, and small text helpers.
#include "rtl/strings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "rtl/error.h"

namespace rtl {

namespace {

// Every byte up to ' ' counts as blank, including tabs, line breaks and other control bytes. The
// unsigned cast keeps UTF-8 bytes (0x80 and up) as text.
std::string_view Strip(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

bool TryStrToInt64(std::string_view text, int64_t& result) {
  const std::string_view s = Strip(text);
  std::size_t pos = 0;
  bool negative = false;
  // Only one sign is taken, so "+-5" fails on the '-'. A sign with no digits after it ("-", "+")
  // fails on the next line.
  if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) negative = s[pos++] == '-';
  if (pos == s.size()) return false;
  uint64_t value = 0;
  // A negative number may have a magnitude one larger than the largest positive one, so
  // "-9223372036854775808" is accepted and "9223372036854775808" is not.
  const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                                  : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  for (; pos < s.size(); ++pos) {
    if (s[pos] < '0' || s[pos] > '9') return false;
    const unsigned digit = static_cast<unsigned>(s[pos] - '0');
    // Checks value*10+digit <= limit without overflowing. Example: a positive text of
    // 922337203685477580 followed by 8 gives (limit-8)/10 = 922337203685477579, which is less than
    // value, so it fails.
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  // Negation happens in unsigned arithmetic, so a magnitude of 2^63 becomes INT64_MIN without
  // signed overflow.
  result = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  return true;
}

// Parses as a 64-bit number and then checks the int range, so "3000000000" is refused instead of
// wrapping.
bool TryStrToInt(std::string_view text, int& result) {
  int64_t v = 0;
  if (!TryStrToInt64(text, v) || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max())
    return false;
  result = static_cast<int>(v);
  return true;
}

int StrToInt(std::string_view text) {
  return ConvertOrThrow<int>(text, TryStrToInt, "um número inteiro válido");
}

int64_t StrToInt64(std::string_view text) {
  return ConvertOrThrow<int64_t>(text, TryStrToInt64, "um número inteiro válido");
}

std::string IntToStr(int64_t value) {
  return std::to_string(value);
}

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Also catches -0.0, which compares equal to 0, so no "-0" is printed.
  if (value == 0) return "0";
  char buf[64];
  // %.15g keeps up to 15 significant digits and drops trailing zeros, so 0.1 prints as "0,1" and
  // not as its full binary expansion.
  std::snprintf(buf, sizeof buf, "%.15g", value);
  std::string s(buf);
  std::string out;
  // "1.5e-05" -> "1,5E-5"
  const std::size_t e = s.find('e');
  std::string mantissa = e == std::string::npos ? s : s.substr(0, e);
  for (char& c : mantissa)
    if (c == '.') c = ',';
  out = mantissa;
  if (e != std::string::npos) {
    out += 'E';
    std::size_t p = e + 1;
    if (s[p] == '-') out += '-';
    if (s[p] == '-' || s[p] == '+') ++p;
    while (p + 1 < s.size() && s[p] == '0') ++p;
    out += s.substr(p);
  }
  return out;
}

// Only digits and at most one comma (the decimal separator) after an optional sign are accepted.
// Points and exponents are refused. ",5" reads as 0.5 and "5," as 5; a second comma fails.
bool TryStrToFloat(std::string_view text, double& result) {
  const std::string_view s = Strip(text);
  if (s.empty()) return false;
  std::string copy;
  std::size_t pos = 0;
  if (s[pos] == '-' || s[pos] == '+') copy += s[pos++];
  bool digits = false, comma = false;
  for (; pos < s.size(); ++pos) {
    const char c = s[pos];
    if (c >= '0' && c <= '9') {
      digits = true;
      copy += c;
    } else if (c == ',' && !comma) {
      comma = true;
      copy += '.';
    } else {
      return false;
    }
  }
  if (!digits) return false;
  result = std::strtod(copy.c_str(), nullptr);
  return true;
}

double StrToFloat(std::string_view text) {
  return ConvertOrThrow<double>(text, TryStrToFloat, "um número válido");
}

// Writes a fixed-point integer that has `scale` implied decimals. Example: 12345 with scale 2
// gives whole 123 and frac 45, so "123,45". Trailing decimal zeros are dropped, and there is no
// comma when frac is 0.
std::string ScaledToStr(int64_t scaled, int scale) {
  if (scale <= 0) return std::to_string(scaled);
  const bool negative = scaled < 0;
  // Negates in unsigned arithmetic so INT64_MIN has a magnitude.
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  const uint64_t unit = static_cast<uint64_t>(kPow10[scale]);
  uint64_t whole = magnitude / unit;
  uint64_t frac = magnitude % unit;
  std::string out = negative ? "-" : "";
  out += std::to_string(whole);
  if (frac != 0) {
    std::string digits = std::to_string(frac);
    // Pads frac back to `scale` digits. With scale 3, 1050 gives frac 50, padded to "050", then
    // trimmed to "05", so "1,05".
    digits.insert(0, static_cast<std::size_t>(scale) - digits.size(), '0');
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    out += ',';
    out += digits;
  }
  return out;
}

// Reads "[sign]digits[,digits]" exactly into an integer scaled by 10^scale, without floating
// point. Example: "12,5" with scale 2 pads frac to "50" and returns 1250.
int64_t StrToScaled(std::string_view text, int scale) {
  const std::string_view s = Strip(text);
  auto fail = [&]() -> int64_t {
    throw ConvertError("'" + std::string(text) + "' não é um número válido");
  };
  std::size_t pos = 0;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) negative = s[pos++] == '-';
  std::string whole, frac;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') whole += s[pos++];
  if (pos < s.size() && s[pos] == ',') {
    ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') frac += s[pos++];
  }
  // At least one digit is needed on either side of the comma: ",5" and "5," pass; ",", "-" and ""
  // fail.
  if (pos != s.size() || (whole.empty() && frac.empty())) return fail();
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (static_cast<int>(frac.size()) > scale)
    throw ConvertError("'" + std::string(text) + "' tem mais de " + std::to_string(scale) +
                       " casas decimais");
  while (whole.size() > 1 && whole.front() == '0') whole.erase(0, 1);
  // At most 18 digits keeps the value below 10^18, which int64 holds, so the loop at 722 cannot
  // overflow.
  if (whole.size() + static_cast<std::size_t>(scale) > 18)
    throw ConvertError("'" + std::string(text) + "' é grande demais");
  frac.append(static_cast<std::size_t>(scale) - frac.size(), '0');
  const std::string digits = whole + frac;
  int64_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return negative ? -value : value;
}

// Rounds a scaled value to cents, with halves rounded away from zero, and groups the thousands.
// Example: 123456789 at scale 4 gives 1234567 plus 1 (remainder 89 >= 50), so "12.345,68". A scale
// below 2 multiplies up instead.
std::string MoneyText(int64_t scaled, int scale) {
  const bool negative = scaled < 0;
  uint64_t v = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  if (scale > 2) {
    const auto unit = static_cast<uint64_t>(kPow10[scale - 2]);
    v = v / unit + (v % unit >= unit / 2 ? 1 : 0);
  } else if (scale < 2) {
    v *= static_cast<uint64_t>(kPow10[2 - (scale < 0 ? 0 : scale)]);
  }
  const std::string whole = std::to_string(v / 100);
  // The sign is tested after rounding, so a value that rounds to zero prints "0,00" rather than
  // "-0,00".
  std::string out = negative && v != 0 ? "-" : "";
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A point goes before every digit whose count of digits left is a multiple of three: "12345"
    // becomes "12.345".
    if (i > 0 && (whole.size() - i) % 3 == 0) out += '.';
    out += whole[i];
  }
  const auto cents = static_cast<unsigned>(v % 100);
  out += ',';
  out += static_cast<char>('0' + cents / 10);
  out += static_cast<char>('0' + cents % 10);
  return out;
}

namespace {

bool AllDigits(std::string_view t) {
  return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

// The digits of "1.250.000" or "1250" (groups of three after the first,
// which has one to three); false when the points do not group thousands.
bool ThousandsDigits(std::string_view t, std::string& out) {
  // An empty group fails AllDigits, so "1..250", ".5" and "1." are refused. A single group with no
  // points may have any length.
  std::size_t start = 0;
  for (std::size_t dot = t.find('.');; dot = t.find('.', start)) {
    const std::string_view group = t.substr(start, dot == std::string_view::npos ? t.npos : dot - start);
    const bool first = start == 0, last = dot == std::string_view::npos;
    if (!AllDigits(group) || (!first && group.size() != 3) || (first && !last && group.size() > 3))
      return false;
    out += group;
    if (last) return true;
    start = dot + 1;
  }
}

}  // namespace

// Turns Brazilian money text into StrToScaled's form. An optional '-' and an optional "R$" may
// each be followed by blanks. Example: "-R$ 1.250,5" becomes "-1250,5", which is -125050 at scale
// 2.
int64_t StrToMoney(std::string_view text, int scale) {
  auto fail = [&]() -> int64_t {
    throw ConvertError("'" + std::string(text) + "' não é um valor em reais");
  };
  std::string_view s = Strip(text);
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s = Strip(s.substr(1));
  }
  if (s.size() >= 2 && (s[0] == 'R' || s[0] == 'r') && s[1] == '$') s = Strip(s.substr(2));
  std::string whole;
  std::string_view frac;
  const std::size_t comma = s.find(',');
  const std::size_t dot = s.find('.');
  // An empty decimal part is allowed ("10,"), and then no comma is passed on.
  if (comma != std::string_view::npos) {
    // 1.250,00: points group thousands, the comma starts the decimals.
    frac = s.substr(comma + 1);
    if ((!frac.empty() && !AllDigits(frac)) || !ThousandsDigits(s.substr(0, comma), whole))
      return fail();
  } else if (dot != std::string_view::npos && s.find('.', dot + 1) == std::string_view::npos &&
             s.size() - dot - 1 <= 2) {
    // 150.5 and 150.50: a point with one or two digits after it.
    whole = std::string(s.substr(0, dot));
    frac = s.substr(dot + 1);
    // AllDigits refuses empty text, so "150." and ".5" fail here.
    if (!AllDigits(whole) || !AllDigits(frac)) return fail();
  } else if (!ThousandsDigits(s, whole)) {
    return fail();
  }
  std::string number = negative ? "-" + whole : whole;
  if (!frac.empty()) number += "," + std::string(frac);
  return StrToScaled(number, scale);
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// Compares byte by byte after lowering each byte with the char overload of LowerAscii. Texts of
// different byte lengths never match.
bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::string Trim(std::string_view text) {
  return std::string(Strip(text));
}

// Uses the same blank rule as Strip, on the right side only.
std::string TrimRight(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return std::string(text);
}

// Counts the bytes that do not start with bits 10 (not continuation bytes), so "ç" counts as one.
// It does not check that the text is valid UTF-8.
std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // Lead bytes C0, C1 and F5 to FF are refused: they only begin overlong forms or values beyond
    // U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) low = 0xA0;   // no overlong form
      if (c == 0xED) high = 0x9F;  // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) low = 0x90;   // no overlong form
      if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    // Fewer than `more` bytes follow the lead, so the sequence is cut short.
    if (n - i <= static_cast<std::size_t>(more)) return false;
    for (int k = 1; k <= more; ++k) {
      const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      // Only the second byte has the narrowed range; the later bytes must be plain continuation
      // bytes.
      if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return false;
    }
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

}  // namespace rtl
