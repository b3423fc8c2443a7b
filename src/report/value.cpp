#include "report/value.h"

#include <cstdio>

#include "rtl/strings.h"

namespace report {
namespace {

std::string Pad(int n, int width) {
  char buf[16];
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
    if (raw == '"' || raw == '\'') {
      const size_t end = f.find(raw, i + 1);
      const size_t stop = end == std::string_view::npos ? f.size() : end;
      out.append(f.substr(i + 1, stop - i - 1));
      i = stop == f.size() ? stop : stop + 1;
      continue;
    }
    const size_t n = RunLength(f, i);
    switch (c) {
      case 'd':
        if (d) out += n >= 2 ? Pad(d->day, 2) : std::to_string(d->day);
        after_hour = false;
        i += n;
        continue;
      case 'y':
        if (d) out += n >= 3 ? Pad(d->year, 4) : Pad(d->year % 100, 2);
        after_hour = false;
        i += n;
        continue;
      case 'm':
        if (after_hour) {
          if (t) out += n >= 2 ? Pad(t->minute, 2) : std::to_string(t->minute);
        } else if (d) {
          out += n >= 2 ? Pad(d->month, 2) : std::to_string(d->month);
        }
        after_hour = false;
        i += n;
        continue;
      case 'h':
        if (t) out += n >= 2 ? Pad(t->hour, 2) : std::to_string(t->hour);
        after_hour = true;
        i += n;
        continue;
      case 'n':
        if (t) out += n >= 2 ? Pad(t->minute, 2) : std::to_string(t->minute);
        after_hour = false;
        i += n;
        continue;
      case 's':
        if (t) out += n >= 2 ? Pad(t->second, 2) : std::to_string(t->second);
        after_hour = false;
        i += n;
        continue;
      default: out += raw; ++i;
    }
  }
  return out;
}

std::string FormatDecimal(const std::string& text) {
  std::string out = text;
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
