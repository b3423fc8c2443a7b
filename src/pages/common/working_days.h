// The days of the week the clinic works (CONFIGURACOES.DIASATENDIMENTO, read
// through the session's settings record Qconf): seven characters from
// Sunday to Saturday, '1' for a working day, '0' for a closed one. The
// settings page edits them, the agenda's calendar greys the closed days
// (js/agenda_dias.js) and a booking on a closed day asks first.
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

// True when `day` falls on a day of the week marked '0'.
bool IsClosedDay(std::string_view days, rtl::TDateTime day);

// AgendaDias.fecha("0111111"); the calendar greys the closed days.
std::string ClosedDaysScript(std::string_view days);

// "A clínica não atende em 19/12/2026 (sábado). Marcar mesmo assim?"
std::string ClosedDayQuestion(rtl::TDateTime day);

// The message when the typed days are refused.
inline constexpr const char* kNoWorkingDay = "Marque ao menos um dia de atendimento.";

}  // namespace pages
