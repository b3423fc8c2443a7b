/*
 * Checks FormatValue for each value kind. A null value prints empty whatever the format, and
 * decimals use a comma. Dates default to dd/mm/yyyy and times to the 08:05:09 form. A string
 * ignores the format.
 */
#include <gtest/gtest.h>

#include "report/value.h"

namespace {

using report::Date;
using report::DecimalText;
using report::FormatValue;
using report::Time;
using report::Value;

struct Case {
  Value value;
  const char* format;
  const char* expected;
};

TEST(FormatValue, PrintsValuesInBrazilianForms) {
  const Case cases[] = {
      {Value{}, "", ""},
      {Value{}, "h:nn", ""},
      {std::int64_t{0}, "", "0"},
      {std::int64_t{-42}, "", "-42"},
      {DecimalText{"150.00"}, "", "150,00"},
      {DecimalText{"-1234.5"}, "", "-1234,5"},
      {std::string("Maria"), "h:nn", "Maria"},
      {Date{2024, 3, 7}, "", "07/03/2024"},
      {Date{1999, 12, 31}, "", "31/12/1999"},
      {Date{2024, 3, 7}, "d/m/yy", "7/3/24"},
      {Date{2024, 3, 7}, "yyyy-mm-dd", "2024-03-07"},
      {Time{8, 5, 0}, "h:nn", "8:05"},
      {Time{0, 0, 0}, "h:nn", "0:00"},
      {Time{17, 30, 0}, "h:nn", "17:30"},
      {Time{8, 5, 9}, "", "08:05:09"},
      {Time{8, 5, 9}, "hh:mm", "08:05"},  // "mm" after an hour means minutes
      {Time{8, 5, 9}, "hh'h'nn", "08h05"},
  };
  // Each case's expected text doubles as its label when a check fails.
  for (const auto& c : cases) EXPECT_EQ(FormatValue(c.value, c.format), c.expected) << c.expected;
}

}  // namespace
