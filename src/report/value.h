// The values a data pipeline hands to the report, and how they print.
//
// A field value is one of: null, integer, decimal text (the exact digits as
// the data source gives them, with "." as the point), string, date or time of
// day. FormatValue turns a value into the text a data element prints, with
// the Brazilian forms fixed here: dates dd/mm/yyyy, times hh:mm:ss, decimal
// comma, no thousands separator. A display format, when given, shapes dates
// and times with the tokens d dd m mm yy yyyy h hh n nn s ss (an "m" or "mm"
// right after an hour token means minutes); text between double or single
// quotes is copied. Numbers and strings ignore display formats.
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace report {

struct Date {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  bool operator==(const Date&) const = default;
};

struct Time {
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  bool operator==(const Time&) const = default;
};

// A fixed-point number as text, e.g. "-1234.50"; printed with a decimal comma.
struct DecimalText {
  std::string text;
  bool operator==(const DecimalText&) const = default;
};

using Value = std::variant<std::monostate, std::int64_t, DecimalText, std::string, Date, Time>;

inline bool IsNull(const Value& v) {
  return std::holds_alternative<std::monostate>(v);
}

// The text of a value; a null value prints as the empty text.
std::string FormatValue(const Value& value, std::string_view display_format = {});

}  // namespace report
