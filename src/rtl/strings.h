// rtl/strings.h: number texts and small text helpers in the Brazilian forms.
//
// Numbers are written with a decimal comma and no thousands separator, in the
// shortest form (150 -> "150", 150.50 -> "150,5"). Reading a text that is not
// a number throws rtl::ConvertError with a message for the receptionist.
// Pure functions: any thread may call them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// Integers. StrToInt accepts an optional sign and decimal digits, with blanks
// around them; anything else throws "'abc' não é um número inteiro válido".
int StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
bool TryStrToInt(std::string_view text, int& result);
bool TryStrToInt64(std::string_view text, int64_t& result);
std::string IntToStr(int64_t value);

// Shortest decimal text with a comma: 150 -> "150", 150.5 -> "150,5",
// 0.1 -> "0,1" (at most 15 significant digits, as a double holds them).
std::string FloatToStr(double value);
// Reads "150", "150,5", "-3,25" (comma as the decimal separator).
double StrToFloat(std::string_view text);
bool TryStrToFloat(std::string_view text, double& result);

// 10^0 .. 10^18: the scales of exact decimals (decimal(18,n) holds up to 18).
inline constexpr int64_t kPow10[] = {1LL,
                                     10LL,
                                     100LL,
                                     1000LL,
                                     10000LL,
                                     100000LL,
                                     1000000LL,
                                     10000000LL,
                                     100000000LL,
                                     1000000000LL,
                                     10000000000LL,
                                     100000000000LL,
                                     1000000000000LL,
                                     10000000000000LL,
                                     100000000000000LL,
                                     1000000000000000LL,
                                     10000000000000000LL,
                                     100000000000000000LL,
                                     1000000000000000000LL};

// Exact decimals as scaled integers (value * 10^scale), as decimal(18,2) and
// decimal(18,5) columns hold them. ScaledToStr(15050, 2) -> "150,5".
std::string ScaledToStr(int64_t scaled, int scale);
// Reads a comma decimal into a scaled integer; throws ConvertError when the text
// is not a number or has more decimals than the scale (after dropping zeros).
int64_t StrToScaled(std::string_view text, int scale);

// Money as the clinic writes it: two decimals and thousands points,
// MoneyText(18050, 2) -> "180,50", MoneyText(125000000, 5) -> "1.250,00"
// (a third decimal and beyond rounded half away from zero).
std::string MoneyText(int64_t scaled, int scale);
// Reads money as people type it into a scaled integer: "150", "150,5",
// "150.50" (a point followed by one or two digits is a decimal point),
// "R$ 150,00", "1.250,00", "1250"; blanks around and after "R$" allowed, a
// leading minus kept. Anything else throws ConvertError
// "'R$ abc' não é um valor em reais".
int64_t StrToMoney(std::string_view text, int scale);

// Upper case for the letters a to z only; every other byte (accented letters
// in UTF-8 included) stays as it is. Names, keywords, headers and file
// extensions are compared through these, never through the C locale.
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// A to Z, a to z or 0 to 9 (the letters and digits of names and keywords).
constexpr bool IsAsciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);
// Equal when the letters A to Z match without case ("Cache-Control" and
// "cache-control"); every other byte must match exactly.
bool EqualsNoCaseAscii(std::string_view a, std::string_view b);

// Blanks (and control characters) removed from both ends / the right end.
std::string Trim(std::string_view text);
std::string TrimRight(std::string_view text);

// Number of characters of a UTF-8 text (continuation bytes not counted).
std::size_t Utf8Length(std::string_view text);

// True when the bytes are well-formed UTF-8: no stray continuation byte, no
// overlong form, no surrogate, nothing above U+10FFFF, nothing cut short.
bool IsValidUtf8(std::string_view text);

}  // namespace rtl
