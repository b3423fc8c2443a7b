/*
 * Validates and reads the clinic's working days and hours from the settings record, and builds the
 * booking refusals, the closed-day question and the calendar script. A malformed day string falls
 * back to kDefaultWorkingDays.
 */
#include "pages/common/working_days.h"

#include <cmath>

#include "db/dataset.h"
#include "db/field.h"

namespace pages {

bool IsWorkingDays(std::string_view days) {
  if (days.size() != 7) return false;
  bool any = false;
  for (char c : days) {
    if (c != '0' && c != '1') return false;
    // Seven '0' characters are still refused, because at least one day must be open.
    any |= c == '1';
  }
  return any;
}

std::string WorkingDays(db::TIBQuery& conf) {
  // With no open record or no row, the default days are used.
  if (!conf.Active() || conf.IsEmpty()) return kDefaultWorkingDays;
  db::TField* field = conf.FindField("DIASATENDIMENTO");
  if (!field || field->IsNull()) return kDefaultWorkingDays;
  const std::string days = field->AsString();
  return IsWorkingDays(days) ? days : kDefaultWorkingDays;
}

namespace {

int SecondsOfDay(rtl::TDateTime time) {
  const double fraction = time - std::floor(time);
  // The date part is dropped and the fraction is rounded to whole seconds. The modulo turns
  // 23:59:59.6, which rounds to 86400, into 0.
  return static_cast<int>(std::lround(fraction * 86400.0)) % 86400;
}

std::string Clock(int seconds) {
  const int h = seconds / 3600, m = seconds / 60 % 60;
  std::string out = {static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10), ':',
                     static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10)};
  return out;
}

}  // namespace

WorkingHours ReadWorkingHours(db::TIBQuery& conf) {
  WorkingHours hours;
  if (!conf.Active() || conf.IsEmpty()) return hours;
  db::TField& first = conf.FieldByName("HORAINICIAL");
  db::TField& last = conf.FieldByName("HORAFINAL");
  if (first.IsNull() || last.IsNull()) return hours;
  hours.start = SecondsOfDay(first.AsDateTime());
  hours.end = SecondsOfDay(last.AsDateTime());
  // An end that is not after the start, for example both at 08:00, leaves the hours unknown, so no
  // time is refused.
  hours.known = hours.end > hours.start;
  return hours;
}

std::string WorkingTimeRefusal(const WorkingHours& hours, rtl::TDateTime time, int slot_minutes) {
  if (!hours.known) return {};
  const int at = SecondsOfDay(time);
  // The end hour itself is refused, because a slot must start before it.
  if (at < hours.start || at >= hours.end)
    return "Fora do horário de atendimento: a agenda vai das " + Clock(hours.start) + " às " +
           Clock(hours.end) + ". Escolha um horário dentro dele na agenda; nada foi marcado.";
  const int step = slot_minutes * 60;
  // Slots are counted from the start hour. With start 08:00 and 30-minute slots, 10:10 is 7800 s
  // past the start; 7800 % 1800 = 600, so before is 10:00 and after is 10:30.
  if (step > 0 && (at - hours.start) % step != 0) {
    const int before = at - (at - hours.start) % step;
    const int after = before + step;
    std::string example = Clock(before);
    // The later slot is offered only if it starts before the end hour.
    if (after < hours.end) example += " ou " + Clock(after);
    return Clock(at) + " não é um horário da agenda deste médico: as consultas começam a cada " +
           std::to_string(slot_minutes) + " minutos a partir das " + Clock(hours.start) +
           " (por exemplo " + example + "). Nada foi marcado.";
  }
  return {};
}

bool IsClosedDay(std::string_view days, rtl::TDateTime day) {
  if (!IsWorkingDays(days)) days = kDefaultWorkingDays;
  // rtl::DayOfWeek gives 1 for Sunday, which matches the string's Sunday-first order.
  return days[static_cast<std::size_t>(rtl::DayOfWeek(day) - 1)] == '0';
}

std::string ClosedDaysScript(std::string_view days) {
  // Invalid days are replaced by the default, so the calendar always receives seven valid
  // characters.
  return "AgendaDias.fecha(\"" + std::string(IsWorkingDays(days) ? days : kDefaultWorkingDays) +
         "\");";
}

std::string ClosedDayQuestion(rtl::TDateTime day) {
  return "A clínica não atende em " + rtl::DateToStr(day) + " (" + rtl::LongDayName(day) +
         "). Marcar mesmo assim?";
}

}  // namespace pages
