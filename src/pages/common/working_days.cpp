#include "pages/common/working_days.h"

#include "db/dataset.h"
#include "db/field.h"

namespace pages {

bool IsWorkingDays(std::string_view days) {
  if (days.size() != 7) return false;
  bool any = false;
  for (char c : days) {
    if (c != '0' && c != '1') return false;
    any |= c == '1';
  }
  return any;
}

std::string WorkingDays(db::TIBQuery& conf) {
  if (!conf.Active() || conf.IsEmpty()) return kDefaultWorkingDays;
  db::TField* field = conf.FindField("DIASATENDIMENTO");
  if (!field || field->IsNull()) return kDefaultWorkingDays;
  const std::string days = field->AsString();
  return IsWorkingDays(days) ? days : kDefaultWorkingDays;
}

bool IsClosedDay(std::string_view days, rtl::TDateTime day) {
  if (!IsWorkingDays(days)) days = kDefaultWorkingDays;
  return days[static_cast<std::size_t>(rtl::DayOfWeek(day) - 1)] == '0';
}

std::string ClosedDaysScript(std::string_view days) {
  return "AgendaDias.fecha(\"" + std::string(IsWorkingDays(days) ? days : kDefaultWorkingDays) +
         "\");";
}

std::string ClosedDayQuestion(rtl::TDateTime day) {
  return "A clínica não atende em " + rtl::DateToStr(day) + " (" + rtl::LongDayName(day) +
         "). Marcar mesmo assim?";
}

}  // namespace pages
