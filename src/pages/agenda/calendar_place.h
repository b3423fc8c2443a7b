// Where the agenda's calendar is (its view and the date it shows), so that a
// later rendering of the page (F5, Back or Forward, a second tab, a refused
// submit, another doctor) opens the calendar on the same place instead of
// the day the set-up script names. The set-up script stays as it is; the
// place script runs after it and moves the calendar (js/agenda_lugar.js).
//
// The browser reports the place with every post as the page state named
// kCalendarPlaceState ("agendaWeek 2026-12-14"); a tab that showed the
// calendar before keeps its own place, which wins over the reported one.
//
// Pure functions: any thread may call them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rtl/datetime.h"

namespace agenda {

inline constexpr const char* kCalendarPlaceState = "calendario";

struct CalendarPlace {
  std::string view;  // "agendaDay", "agendaWeek" or "month"
  std::string date;  // "yyyy-mm-dd", a real date
};

// The place of a reported text "<view> <yyyy-mm-dd>"; nothing for any other
// text (an unknown view, a date that does not exist, anything more).
std::optional<CalendarPlace> ParseCalendarPlace(std::string_view text);

// AgendaLugar.restaura("<view>","<date>"); with empty texts when the server
// knows no place (the tab's own place, if any, still applies). With `wins`
// the given place goes before the tab's own (an appointment was moved to
// that day, and the receptionist follows it there).
std::string CalendarPlaceScript(const std::optional<CalendarPlace>& place, bool wins = false);

// The booking of a time asked from the day list ("+"): the calendar in the
// day view on that day (winning over the tab's own place), then, once the
// calendar is ready, that time selected as a click on it would
// (AgendaPronta.marcaNoHorario("yyyy-mm-ddThh:nn:00"), js/agenda_pronta.js).
// `day` is a date, `time` a time of day.
std::string BookAtScript(rtl::TDateTime day, rtl::TDateTime time);

}  // namespace agenda
