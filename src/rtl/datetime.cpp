// Day-count arithmetic for TDateTime and the Brazilian date and time texts.
#include "rtl/datetime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "rtl/error.h"
#include "rtl/strings.h"

namespace rtl {

namespace {

// Guards g_clock.
std::mutex g_clockMutex;
// An empty function makes Now read the system clock.
std::function<TDateTime()> g_clock;  // guarded by g_clockMutex; empty = real clock

// Days from 01/01/1970 for a civil date (proleptic Gregorian calendar).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day falls at the end of a year. January and February
  // belong to the previous such year.
  y -= m <= 2;
  // An era is 400 years of 146097 days. Subtracting 399 before dividing makes negative years round
  // down rather than toward zero.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // doy is the day within the March-based year, with March 1 as 0. The (153 * month + 2) / 5 step
  // spreads the 30- and 31-day months.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Example: 01/01/1970 gives era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 -
  // 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil: it takes a count of days from 01/01/1970 back to a civil date
// through the same March-based eras.
void CivilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp 0 is March, and mp 10 and 11 are January and February, which the next step moves into the
  // following year.
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// Splits a value into whole days and milliseconds of the day, rounding to the
// millisecond the way the day count is usually read (23:59:59.9996 is the next day).
void Split(TDateTime value, long long& days, long long& ms) {
  // The absolute value is rounded, so negative values split like positive ones: -1.25 gives days
  // -1 and ms 21600000.
  const long long total = std::llround(std::fabs(value) * kMillisecondsPerDay);
  days = total / 86400000LL;
  ms = total % 86400000LL;
  if (value < 0) days = -days;
}

// The local fields come from the C library, and the milliseconds come from the same system clock
// reading.
TDateTime RealNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
}

std::string_view Strip(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads 1..max_digits decimal digits at pos.
bool ReadNumber(std::string_view s, std::size_t& pos, int min_digits, int max_digits, int& out) {
  int n = 0;
  int value = 0;
  while (pos < s.size() && n < max_digits && s[pos] >= '0' && s[pos] <= '9') {
    value = value * 10 + (s[pos] - '0');
    ++pos;
    ++n;
  }
  if (n < min_digits) return false;
  // With max_digits 2, "123" reads 12 and then meets the 3 and fails, so an over-long number is
  // rejected rather than cut.
  if (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') return false;  // too many digits
  out = value;
  return true;
}

std::string Two(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

const char* const kMonthShort[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                   "jul", "ago", "set", "out", "nov", "dez"};
const char* const kMonthLong[] = {"janeiro",  "fevereiro", "março",    "abril",
                                  "maio",     "junho",     "julho",    "agosto",
                                  "setembro", "outubro",   "novembro", "dezembro"};
const char* const kDayShort[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
const char* const kDayLong[] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                "quinta-feira", "sexta-feira",   "sábado"};

// A month or a day: "m"/"d" its number, doubled two digits, three letters
// its short name, four or more its long name.
void NumberOrName(std::string& out, std::size_t run, int number, const char* short_name,
                  const char* long_name) {
  // For 5, a run of 1 gives "5", 2 gives "05", 3 the short name and 4 or more the long name.
  if (run == 1)
    out += std::to_string(number);
  else if (run == 2)
    out += Two(number);
  else
    out += run == 3 ? short_name : long_name;
}

}  // namespace

TDateTime Now() {
  // The clock is copied under the lock and called outside it, so calling a slow clock does not
  // hold up SetClockForTesting.
  std::function<TDateTime()> clock;
  {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    clock = g_clock;
  }
  return clock ? clock() : RealNow();
}

TDateTime Date() {
  return DateOf(Now());
}
TDateTime Time() {
  return TimeOf(Now());
}

void SetClockForTesting(std::function<TDateTime()> clock) {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  g_clock = std::move(clock);
}

ScopedClock::ScopedClock(TDateTime fixed_now) {
  SetClockForTesting([fixed_now] { return fixed_now; });
}
ScopedClock::~ScopedClock() {
  // Clears the test clock, so Now reads the system clock again.
  SetClockForTesting(nullptr);
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2) {
    // 2000 is a leap year; 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (!IsValidDate(year, month, day)) return false;
  // DaysFromCivil counts from 01/01/1970; adding kUnixEpochDays turns that into the TDateTime day
  // count.
  result = static_cast<TDateTime>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
      kUnixEpochDays);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result = 0;
  if (!TryEncodeDate(year, month, day, result))
    throw ConvertError("Data inválida: " + Two(day) + "/" + Two(month) + "/" +
                       std::to_string(year));
  return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    throw ConvertError("Hora inválida: " + Two(hour) + ":" + Two(minute) + ":" + Two(second));
  // Computed in double, so the milliseconds since midnight become a fraction of a day without
  // integer truncation.
  return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMillisecondsPerDay;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  long long days = 0, ms = 0;
  Split(value, days, ms);
  // Subtracting kUnixEpochDays returns to the 1970-based count that CivilFromDays expects.
  CivilFromDays(days - kUnixEpochDays, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
  long long days = 0, ms = 0;
  Split(value, days, ms);
  // Split has already rounded, so 23:59:59.9996 decodes as 00:00:00.000 of the next day.
  millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  second = static_cast<int>(ms % 60);
  ms /= 60;
  minute = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

TDateTime DateOf(TDateTime value) {
  long long days = 0, ms = 0;
  Split(value, days, ms);
  return static_cast<TDateTime>(days);
}

TDateTime TimeOf(TDateTime value) {
  long long days = 0, ms = 0;
  Split(value, days, ms);
  return static_cast<double>(ms) / kMillisecondsPerDay;
}

std::string DateToStr(TDateTime value) {
  return FormatDateTime("dd/mm/yyyy", value);
}
std::string TimeToStr(TDateTime value) {
  return FormatDateTime("hh:nn:ss", value);
}
std::string DateTimeToStr(TDateTime value) {
  // Exactly midnight prints the date alone.
  if (TimeOf(value) == 0) return DateToStr(value);
  return FormatDateTime("dd/mm/yyyy hh:nn:ss", value);
}

bool TryStrToDate(std::string_view text, TDateTime& result) {
  const std::string_view s = Strip(text);
  std::size_t pos = 0;
  int d = 0, m = 0, y = 0;
  // Day and month take one or two digits and the year exactly four, with nothing after it:
  // "1/2/2024" reads, "01/02/24" does not.
  if (!ReadNumber(s, pos, 1, 2, d) || pos >= s.size() || s[pos++] != '/') return false;
  if (!ReadNumber(s, pos, 1, 2, m) || pos >= s.size() || s[pos++] != '/') return false;
  if (!ReadNumber(s, pos, 4, 4, y) || pos != s.size()) return false;
  return TryEncodeDate(y, m, d, result);
}

bool TryStrToTime(std::string_view text, TDateTime& result) {
  const std::string_view s = Strip(text);
  std::size_t pos = 0;
  int h = 0, n = 0, sec = 0;
  if (!ReadNumber(s, pos, 1, 2, h) || pos >= s.size() || s[pos++] != ':') return false;
  // Minutes need exactly two digits, and seconds are optional but also two digits: "8:05" and
  // "08:05:30" read, "8:5" does not.
  if (!ReadNumber(s, pos, 2, 2, n)) return false;
  if (pos < s.size()) {
    if (s[pos++] != ':' || !ReadNumber(s, pos, 2, 2, sec) || pos != s.size()) return false;
  }
  // ReadNumber lets the hour reach 99, so the ranges are checked here; EncodeTime would throw
  // instead of returning false.
  if (h > 23 || n > 59 || sec > 59) return false;
  result = EncodeTime(h, n, sec, 0);
  return true;
}

TDateTime StrToDate(std::string_view text) {
  return ConvertOrThrow<TDateTime>(text, TryStrToDate, "uma data válida");
}

TDateTime StrToTime(std::string_view text) {
  return ConvertOrThrow<TDateTime>(text, TryStrToTime, "uma hora válida");
}

TDateTime StrToDateTime(std::string_view text) {
  const std::string_view s = Strip(text);
  // Splits at the first blank, and TryStrToTime strips what follows, so extra blanks before the
  // time are accepted. Text with no blank must be a date alone.
  const std::size_t blank = s.find(' ');
  TDateTime date = 0, time = 0;
  if (blank == std::string_view::npos) {
    if (TryStrToDate(s, date)) return date;
  } else if (TryStrToDate(s.substr(0, blank), date) && TryStrToTime(s.substr(blank + 1), time)) {
    return date + time;
  }
  throw ConvertError("'" + std::string(text) + "' não é uma data e hora válida");
}

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, ms);
  const long long days = static_cast<long long>(DateOf(value));
  // Day 0 gives ((-1 % 7) + 7) % 7 = 6, the index of "sáb"; adding 7 keeps negative day counts in
  // 0..6.
  const int weekday = static_cast<int>(((days - 1) % 7 + 7) % 7);  // 30/12/1899 was a Saturday

  std::string out;
  char last = 0;  // last pattern letter, upper case; "m" after "h" means minutes
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\'' || c == '"') {
      const std::size_t end = pattern.find(c, i + 1);
      const std::size_t stop = end == std::string_view::npos ? pattern.size() : end;
      out.append(pattern.substr(i + 1, stop - i - 1));
      i = stop == pattern.size() ? stop : stop + 1;
      continue;
    }
    char token = UpperAscii(c);
    std::size_t run = 1;
    // A run is the same character, or for letters the same letter in either case, so "Mm" is one
    // two-letter token.
    while (i + run < pattern.size() &&
           (pattern[i + run] == c ||
            (token >= 'A' && token <= 'Z' && UpperAscii(pattern[i + run]) == token)))
      ++run;
    if (token >= 'A' && token <= 'Z') {
      // Separators do not update last, so in "hh:mm" the minutes still follow the hour, while any
      // letter in between breaks the link.
      if (token == 'M' && last == 'H') token = 'N';
      last = token;
    }
    switch (token) {
      case 'Y':
        // One or two y's give the last two digits; three or more give the year padded to four.
        if (run <= 2)
          out += Two(year % 100);
        else {
          char buf[16];
          std::snprintf(buf, sizeof buf, "%04d", year);
          out += buf;
        }
        break;
      case 'M': NumberOrName(out, run, month, kMonthShort[month - 1], kMonthLong[month - 1]); break;
      case 'D': NumberOrName(out, run, day, kDayShort[weekday], kDayLong[weekday]); break;
      case 'H': out += run == 1 ? std::to_string(hour) : Two(hour); break;
      case 'N': out += run == 1 ? std::to_string(minute) : Two(minute); break;
      case 'S': out += run == 1 ? std::to_string(second) : Two(second); break;
      // Three or more z's pad the milliseconds to three digits, so 7 prints as "007"; fewer print
      // the plain number.
      case 'Z': {
        char buf[16];
        std::snprintf(buf, sizeof buf, run >= 3 ? "%03d" : "%d", ms);
        out += buf;
        break;
      }
      // Any other character, letters included, is copied as many times as it repeated.
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

int DayOfWeek(TDateTime value) {
  // 30/12/1899, day 0, was a Saturday.
  const long long day = static_cast<long long>(std::floor(value));
  // Day 0 maps to (6 % 7) + 1 = 7, so the result runs from 1 for Sunday to 7 for Saturday. floor
  // puts a negative fractional value on its earlier day.
  return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

std::string LongDayName(TDateTime value) {
  static const char* const kNames[] = {"domingo",      "segunda-feira", "terça-feira",
                                       "quarta-feira", "quinta-feira",  "sexta-feira",
                                       "sábado"};
  return kNames[DayOfWeek(value) - 1];
}

}  // namespace rtl
