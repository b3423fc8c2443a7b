// Run-time library: Brazilian date, time and number texts, the test clock.
#include <gtest/gtest.h>

#include "rtl/datetime.h"
#include "rtl/error.h"
#include "rtl/strings.h"

using namespace rtl;

// The date serial counts days from 30/12/1899 as day 0, so 01/01/1900 is 2 and 01/01/2000 is
// 36526. DecodeDate must ignore the fractional time part (0.75 of a day is 18:00), and EncodeDate
// must reject 29/02 in a year that is not a leap year with ConvertError.
TEST(DateTime, EncodeDecodeAndEpoch) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  int y = 0, m = 0, d = 0;
  DecodeDate(EncodeDate(2024, 2, 29) + 0.75, y, m, d);
  // Packing year, month and day into one number gives a single readable failure, e.g. 2024, 2 and
  // 29 become 20240229.
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
  EXPECT_EQ(h * 10000 + n * 100 + s, 235959);
  EXPECT_EQ(ms, 999);
  EXPECT_THROW(EncodeDate(2023, 2, 29), ConvertError);
}

// A single letter drops the leading zero, and "mm" right after an hour means minutes just as "nn"
// does ("hh:mm" gives "07:08"). Text in single or double quotes is copied as it stands.
// DateTimeToStr leaves the time out when it is midnight.
TEST(DateTime, Texts) {
  const TDateTime v = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9);
  struct Case {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"yyyy-mm-dd", "2024-03-05"},
      {"hh:nn", "07:08"},
      {"h:nn", "7:08"},
      {"dd/mm/yyyy", "05/03/2024"},
      {"hh:nn:ss", "07:08:09"},
      {"hh:mm", "07:08"},
      {"d/m/yy", "5/3/24"},
      {"'Hoje é' dd", "Hoje é 05"},
      {"yyyy-mm-dd\"T\"hh:nn:ss", "2024-03-05T07:08:09"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, v), c.expected) << c.pattern;
  EXPECT_EQ(DateToStr(v), "05/03/2024");
  EXPECT_EQ(TimeToStr(v), "07:08:09");
  EXPECT_EQ(DateTimeToStr(v), "05/03/2024 07:08:09");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05/03/2024");
}

// Reading allows surrounding spaces and a one-digit day, month or hour. It needs slashes, a
// four-digit year ("1/1/24" fails), a real calendar day (no 31/02, no day 0) and no trailing text.
// Times need minutes, written with two digits and below 60, hours below 24 and seconds below 60.
// The messages quote the text as typed, and the time failure is also caught as the wider
// rtl::Error.
TEST(DateTime, ReadingTexts) {
  EXPECT_EQ(StrToDate("05/03/2024"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDate(" 5/3/2024 "), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToTime("08:30"), EncodeTime(8, 30, 0));
  EXPECT_EQ(StrToTime("8:30:15"), EncodeTime(8, 30, 15));
  EXPECT_EQ(StrToDateTime("05/03/2024 08:30"), EncodeDate(2024, 3, 5) + EncodeTime(8, 30, 0));
  const char* badDates[] = {"31/02/2024", "abc",         "1/1/24",    "",
                            "05-03-2024", "05/03/2024x", "00/01/2024"};
  for (const char* t : badDates) EXPECT_THROW(StrToDate(t), ConvertError) << t;
  const char* badTimes[] = {"24:00", "8", "08:60", "08:3", "abc", "08:30:61"};
  for (const char* t : badTimes) EXPECT_THROW(StrToTime(t), ConvertError) << t;
  try {
    StrToDate("31/02/2024");
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "'31/02/2024' não é uma data válida");
  }
  try {
    StrToTime("25:00");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "'25:00' não é uma hora válida");
  }
}

// ScopedClock fixes Date, Time and Now while it lives. After the block the real clock is checked
// only as a date after 2020, so the test does not depend on the moment it runs.
TEST(DateTime, InjectableClock) {
  {
    ScopedClock clock(EncodeDate(2002, 1, 2) + EncodeTime(15, 30, 0));
    EXPECT_EQ(Date(), EncodeDate(2002, 1, 2));
    EXPECT_EQ(TimeToStr(Time()), "15:30:00");
    EXPECT_EQ(DateTimeToStr(Now()), "02/01/2002 15:30:00");
  }
  EXPECT_GT(Date(), EncodeDate(2020, 1, 1));  // the real clock again
}

// StrToInt trims spaces and takes one optional minus sign. Decimals, trailing letters, a doubled
// sign and values beyond the int range (99999999999) throw, while StrToInt64 takes values past
// that range such as 9000000000.
TEST(Strings, Integers) {
  EXPECT_EQ(StrToInt("42"), 42);
  EXPECT_EQ(StrToInt(" -7 "), -7);
  EXPECT_EQ(StrToInt64("9000000000"), 9000000000LL);
  const char* bad[] = {"abc", "", "1.5", "12a", "99999999999", "--1", "EDCOD"};
  for (const char* t : bad) EXPECT_THROW(StrToInt(t), ConvertError) << t;
  try {
    StrToInt("abc");
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' não é um número inteiro válido");
  }
}

// A scaled value is an integer count of 10^-scale units, written as the shortest text with a
// comma: 15050 at scale 2 is "150,5", and -5 at scale 2 is "-0,05". StrToScaled goes the other
// way: "150" at scale 5 is 15000000, and "0,10" at scale 1 is 1 because the dropped digit is a
// zero. "1,234" at scale 2 would lose a digit and throws.
TEST(Strings, ShortestDecimalWithComma) {
  struct Case {
    double v;
    const char* s;
  } cases[] = {{150, "150"}, {150.5, "150,5"}, {150.50, "150,5"},
               {0.1, "0,1"}, {-3.25, "-3,25"}, {0, "0"}};
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.v), c.s);
  EXPECT_EQ(ScaledToStr(15000, 2), "150");
  EXPECT_EQ(ScaledToStr(15050, 2), "150,5");
  EXPECT_EQ(ScaledToStr(15050000, 5), "150,5");
  EXPECT_EQ(ScaledToStr(-5, 2), "-0,05");
  EXPECT_EQ(StrToScaled("150,5", 2), 15050);
  EXPECT_EQ(StrToScaled("150", 5), 15000000);
  EXPECT_EQ(StrToScaled("0,10", 1), 1);
  EXPECT_THROW(StrToScaled("1,234", 2), ConvertError);
  EXPECT_THROW(StrToScaled("1.500", 2), ConvertError);  // a point is not the decimal separator
  EXPECT_THROW(StrToScaled("abc", 2), ConvertError);
  EXPECT_DOUBLE_EQ(StrToFloat("150,5"), 150.5);
  EXPECT_THROW(StrToFloat("150.5"), ConvertError);
}

// StrToMoney takes "R$" in any case, with or without a space. A point followed by groups of three
// digits is a thousands separator ("1.250.000,5"), and a point followed by one or two digits is
// the decimal mark ("150.50"). Other group sizes, more decimals than the scale, several commas,
// inner spaces or the symbol alone throw. MoneyText always shows two decimals with thousands
// points and rounds higher scales: 1234567 at scale 5 is 12,34567 and shows as "12,35".
TEST(Strings, MoneyAsPeopleTypeItAndAsTheClinicShowsIt) {
  struct Case {
    const char* typed;
    int64_t cents;
  };
  for (const Case& c : {Case{"150", 15000}, Case{"150,5", 15050}, Case{"150,50", 15050},
                        Case{"150.50", 15050}, Case{"150.5", 15050}, Case{"R$ 150,00", 15000},
                        Case{"R$150", 15000}, Case{" r$ 1.250,00 ", 125000}, Case{"1.250", 125000},
                        Case{"1.250.000,5", 125000050}, Case{"0,99", 99}, Case{"-5", -500}}) {
    EXPECT_EQ(StrToMoney(c.typed, 2), c.cents) << c.typed;
  }
  for (const char* bad : {"", "R$", "abc", "150,5a", "1.25.0", "12.34.567", "1,2,3", "150,505",
                          "R$ 1.2500", ",", "1 500"}) {
    EXPECT_THROW(StrToMoney(bad, 2), ConvertError) << bad;
  }
  EXPECT_EQ(StrToMoney("180,5", 5), 18050000);
  struct Shown {
    int64_t scaled;
    int scale;
    const char* text;
  };
  for (const Shown& c : {Shown{18050, 2, "180,50"}, Shown{18000, 2, "180,00"},
                         Shown{125000000, 5, "1.250,00"}, Shown{5, 2, "0,05"},
                         Shown{100000000000, 2, "1.000.000.000,00"}, Shown{1234567, 5, "12,35"},
                         Shown{-1500, 2, "-15,00"}}) {
    EXPECT_EQ(MoneyText(c.scaled, c.scale), c.text) << c.scaled;
  }
}

// The empty string and multi-byte text are accepted, and each listed byte sequence must be
// rejected, even when it follows valid ASCII.
TEST(Strings, WellFormedUtf8) {
  for (const char* good : {"", "ana", "joão d'ávila", "€", "\xF0\x9F\x98\x80"})
    EXPECT_TRUE(IsValidUtf8(good)) << good;
  for (const char* bad : {"\xE3o", "jo\xC3", "\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                          "\xF4\x90\x80\x80", "\xFF", "ana\xC3\x28"})
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

// UpperAscii changes only a to z, so accented letters keep their lower case. Utf8Length counts
// characters, not bytes: "ação" is 4 though it takes six bytes.
TEST(Strings, UpperAsciiOnlyLetters) {
  EXPECT_EQ(UpperAscii("joão d'ávila"), "JOãO D'áVILA");
  EXPECT_EQ(UpperAscii("abc xyz 123 %"), "ABC XYZ 123 %");
  EXPECT_EQ(Utf8Length("ação"), 4u);
  EXPECT_EQ(Trim("  a b  "), "a b");
}

// Every one of the 256 byte values is checked: only A to Z and a to z change case, by 32, and
// IsAsciiAlnum holds for letters and digits alone. EqualsNoCaseAscii folds just those letters, so
// "a[" and "A{", and "@" and "`", stay unequal though they also differ by 32. Accented capitals
// stay unequal as well.
TEST(Strings, AsciiCaseOfBytesAndComparison) {
  EXPECT_EQ(LowerAscii("Content-LENGTH ÁÉ"), "content-length ÁÉ");
  for (int c = 0; c < 256; ++c) {
    const char b = static_cast<char>(c);
    const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
    EXPECT_EQ(UpperAscii(b), lower ? static_cast<char>(c - 32) : b) << c;
    EXPECT_EQ(LowerAscii(b), upper ? static_cast<char>(c + 32) : b) << c;
    EXPECT_EQ(IsAsciiAlnum(b), upper || lower || (c >= '0' && c <= '9')) << c;
  }
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Cache-Control", "cache-control", true},
      {"100-CONTINUE", "100-continue", true},
      {"DoOnAsyncClick", "doonasyncclick", true},
      {"", "", true},
      {"abc", "abcd", false},
      {"joão", "JOÃO", false},
      {"a[", "A{", false},
      {"@", "`", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EqualsNoCaseAscii(c.a, c.b), c.equal) << c.a << " / " << c.b;
}
