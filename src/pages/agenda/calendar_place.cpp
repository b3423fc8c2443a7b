// The calendar's place: reading what the browser reported and the script
// that puts the calendar back there.
#include "pages/agenda/calendar_place.h"

#include "rtl/datetime.h"

namespace agenda {
namespace {

// Empty text is not digits, so an empty year, month or day fails.
bool Digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Here it reads at most four digits, each already checked by Digits.
int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// The shape is checked first (ten characters, '-' at positions 4 and 7); then IsValidDate rejects
// a month 13 or a 31st in a 30-day month.
bool IsoDateText(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
  if (!Digits(y) || !Digits(m) || !Digits(d)) return false;
  return rtl::IsValidDate(Number(y), Number(m), Number(d));
}

}  // namespace

// Splits at the first blank; the date part must then be exactly ten characters, so any trailing
// text is refused.
std::optional<CalendarPlace> ParseCalendarPlace(std::string_view text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view view = text.substr(0, blank);
  const std::string_view date = text.substr(blank + 1);
  if (view != "agendaDay" && view != "agendaWeek" && view != "month") return std::nullopt;
  if (!IsoDateText(date)) return std::nullopt;
  return CalendarPlace{std::string(view), std::string(date)};
}

std::string CalendarPlaceScript(const std::optional<CalendarPlace>& place, bool wins) {
  // Both texts are checked above (letters, digits and '-'): nothing to escape.
  std::string out = "if (window.AgendaLugar) AgendaLugar.restaura(\"";
  if (place) out += place->view;
  out += "\",\"";
  if (place) out += place->date;
  // `wins` counts only when there is a place, so empty texts never override the tab's own place.
  out += wins && place ? "\",true);" : "\");";
  return out;
}

std::string BookAtScript(rtl::TDateTime day, rtl::TDateTime time) {
  const std::string date = rtl::FormatDateTime("yyyy-mm-dd", day);
  // The place script comes first, so the calendar shows that day in the day view before
  // marcaNoHorario selects the time; the seconds sent are always 00.
  std::string out = CalendarPlaceScript(CalendarPlace{"agendaDay", date}, true);
  // Digits and separators only: nothing to escape.
  out += "if (window.AgendaPronta) AgendaPronta.marcaNoHorario(\"" + date + "T" +
         rtl::FormatDateTime("hh:nn", time) + ":00\");";
  return out;
}

}  // namespace agenda
