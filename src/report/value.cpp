/*
 * Turns a Value into printed text by visiting the variant. Integers and strings print as they are,
 * and decimal text swaps its point for a comma. Dates and times go through a token formatter,
 * which takes each letter run as one token and copies quoted text and separators.
 */
#include "report/value.h"

#include <cstdio>

#include "rtl/strings.h"

namespace report {
namespace {

std::string Pad(int n, int width) {
  char buf[16];
  // The width comes from the argument list through "*": Pad(7, 2) gives "07".
  std::snprintf(buf, sizeof buf, "%0*d", width, n);
  return buf;
}

// Counts how many times the character at `i` repeats (case-insensitive).
size_t RunLength(std::string_view f, size_t i) {
  const char c = rtl::LowerAscii(f[i]);
  size_t n = 1;
  while (i + n < f.size() && rtl::LowerAscii(f[i + n]) == c) ++n;
  return n;
}

std::string FormatDateTime(const Date* d, const Time* t, std::string_view f) {
  std::string out;
  bool after_hour = false;  // "m" right after an hour token (separators aside) means minutes
  for (size_t i = 0; i < f.size();) {
    const char raw = f[i];
    const char c = rtl::LowerAscii(raw);
    // An unterminated quote copies the rest of the format and ends the loop.
    if (raw == '"' || raw == '\'') {
      const size_t end = f.find(raw, i + 1);
      const size_t stop = end == std::string_view::npos ? f.size() : end;
      out.append(f.substr(i + 1, stop - i - 1));
      i = stop == f.size() ? stop : stop + 1;
      continue;
    }
    const size_t n = RunLength(f, i);
    // A day, month, hour, minute or second: as many digits as it has, two
    // when its letter is doubled.
    auto number = [&](int v) { out += n >= 2 ? Pad(v, 2) : std::to_string(v); };
    bool hour = false;
    switch (c) {
      case 'd':
        if (d) number(d->day);
        break;
      case 'y':
        // Three or more y's print four digits; one or two print the last two, so 2024 gives "24".
        if (d) out += n >= 3 ? Pad(d->year, 4) : Pad(d->year % 100, 2);
        break;
      case 'm':
        // For "hh:mm" and 09:05, "hh" prints "09" and sets after_hour, ":" keeps it, and "mm"
        // prints "05". In "dd/mm" the day token clears the flag, and "mm" prints the month.
        if (after_hour) {
          if (t) number(t->minute);
        } else if (d) {
          number(d->month);
        }
        break;
      case 'h':
        if (t) number(t->hour);
        // Set even when no time is given, so a Date formatted with "h:m" prints only the ":".
        hour = true;
        break;
      case 'n':
        if (t) number(t->minute);
        break;
      case 's':
        if (t) number(t->second);
        break;
      default:
        out += raw;  // a separator: an hour before it still makes "m" minutes
        ++i;
        continue;
    }
    after_hour = hour;
    i += n;
  }
  return out;
}

std::string FormatDecimal(const std::string& text) {
  std::string out = text;
  // Only the point changes: "-1234.50" prints as "-1234,50".
  for (char& ch : out)
    if (ch == '.') ch = ',';
  return out;
}

}  // namespace

std::string FormatValue(const Value& value, std::string_view display_format) {
  struct Visitor {
    std::string_view format;
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(std::int64_t n) const { return std::to_string(n); }
    std::string operator()(const DecimalText& d) const { return FormatDecimal(d.text); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const Date& d) const {
      return FormatDateTime(&d, nullptr, format.empty() ? "dd/mm/yyyy" : format);
    }
    std::string operator()(const Time& t) const {
      return FormatDateTime(nullptr, &t, format.empty() ? "hh:nn:ss" : format);
    }
  };
  return std::visit(Visitor{display_format}, value);
}

}  // namespace report
