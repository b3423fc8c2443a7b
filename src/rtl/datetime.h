// rtl/datetime.h: dates and times as the pages and the database layer use them.
//
// TDateTime is a day count with a fraction: the whole part counts days since
// 30/12/1899, the fraction is the time of day (0.5 = 12:00). Texts use the
// Brazilian forms fixed in code: dates dd/mm/yyyy, times hh:mm:ss.
//
// Date(), Now() and Time() read the local clock unless a test has installed a
// fixed clock with SetClockForTesting (or a ScopedClock). The clock is guarded
// by a mutex, so any thread may call these functions; the conversions are pure.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rtl {

using TDateTime = double;

// Whole days between 30/12/1899 and 01/01/1970.
inline constexpr int kUnixEpochDays = 25569;
inline constexpr double kMillisecondsPerDay = 86400000.0;

// Clock.
TDateTime Now();   // date and time of day
TDateTime Date();  // today, no time of day
TDateTime Time();  // time of day only (fraction)

// Replaces the clock (nullptr restores the real one). For tests.
void SetClockForTesting(std::function<TDateTime()> clock);

// Installs a fixed "now" for its lifetime, restoring the real clock after.
class ScopedClock {
 public:
  explicit ScopedClock(TDateTime fixed_now);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

// Encoding and decoding. EncodeDate/EncodeTime throw ConvertError for values
// out of range; TryEncodeDate reports it.
bool IsValidDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);
int DaysInMonth(int year, int month);

// Whole day of a date-time (the date part), and its time of day.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Texts: DateToStr gives dd/mm/yyyy, TimeToStr hh:mm:ss, DateTimeToStr both
// separated by a blank (the time left out at midnight).
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value);

// StrToDate accepts d/m/yyyy with one or two digits for day and month and four
// for the year; StrToTime accepts h:mm and h:mm:ss (hours 0-23). Blanks around
// the text are ignored. A text that is not valid throws ConvertError, e.g.
// "'31/02/2024' não é uma data válida".
TDateTime StrToDate(std::string_view text);
TDateTime StrToTime(std::string_view text);
// "dd/mm/yyyy" or "dd/mm/yyyy hh:mm[:ss]".
TDateTime StrToDateTime(std::string_view text);
bool TryStrToDate(std::string_view text, TDateTime& result);
bool TryStrToTime(std::string_view text, TDateTime& result);

// Formats with the pattern letters the system uses: yyyy yy mm m dd d (date),
// hh h nn n ss s zzz (time); "mm"/"m" right after an hour means minutes.
// Text in single or double quotes is copied as it stands; any other character
// is copied too. Examples: "yyyy-mm-dd", "hh:nn", "h:nn", "dd/mm/yyyy", "hh:nn:ss".
std::string FormatDateTime(std::string_view pattern, TDateTime value);

// The day of the week, 1 (Sunday) to 7 (Saturday), and its name in
// Portuguese ("domingo", "segunda-feira", ..., "sábado").
int DayOfWeek(TDateTime value);
std::string LongDayName(TDateTime value);

}  // namespace rtl
