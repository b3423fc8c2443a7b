// The days of the week the clinic works (CONFIGURACOES.DIASATENDIMENTO, read
// through the session's settings record Qconf): seven characters from
// Sunday to Saturday, '1' for a working day, '0' for a closed one. The
// settings page edits them, the agenda's calendar greys the closed days
// (js/agenda_dias.js) and a booking on a closed day asks first.
// And the hours it works (HORAINICIAL to HORAFINAL): the calendar shows
// them (and greys nothing inside them on a working day) and a booking
// outside them, or off the doctor's slots counted from the first hour, is
// refused.
//
// Pure functions, except WorkingDays, which reads the session's record on
// the worker thread that holds the session.
#pragma once

#include <string>
#include <string_view>

#include "rtl/datetime.h"

namespace db {
class TIBQuery;
}

namespace pages {

// Monday to Saturday.
inline constexpr const char* kDefaultWorkingDays = "0111111";

// Seven '0' or '1', at least one '1'.
bool IsWorkingDays(std::string_view days);

// The settings record's days; the default when it has none (a database row
// with the column empty, or no row).
std::string WorkingDays(db::TIBQuery& conf);

// The working hours in seconds of the day; `known` false when the settings
// hold none (no row, or either time empty): then no hour is refused.
struct WorkingHours {
  bool known = false;
  int start = 0;  // HORAINICIAL
  int end = 0;    // HORAFINAL
};
WorkingHours ReadWorkingHours(db::TIBQuery& conf);

// Why `time` cannot be booked with a doctor whose slots last `slot_minutes`
// (counted from the first hour): "" when it can. Outside the hours:
// "Fora do horário de atendimento: a agenda vai das 08:00 às 18:00. ...";
// off the slots: "10:10 não é um horário da agenda deste médico: ...".
std::string WorkingTimeRefusal(const WorkingHours& hours, rtl::TDateTime time, int slot_minutes);

// True when `day` falls on a day of the week marked '0'.
bool IsClosedDay(std::string_view days, rtl::TDateTime day);

// AgendaDias.fecha("0111111"); the calendar greys the closed days.
std::string ClosedDaysScript(std::string_view days);

// "A clínica não atende em 19/12/2026 (sábado). Marcar mesmo assim?"
std::string ClosedDayQuestion(rtl::TDateTime day);

// The message when the typed days are refused.
inline constexpr const char* kNoWorkingDay = "Marque ao menos um dia de atendimento.";

}  // namespace pages
