// The calendar's events of one doctor, shared by the set-up script
// (AbreAgenda) and the live refresh of an open page (live_calendar.cpp), so
// both read the same rows and write them with the same escaping. Defined in
// calendar_script.cpp; called on the session's worker thread.
#pragma once

#include <string>

#include "db/dataset.h"

namespace agenda {

// Opens `q` on the doctor's appointments from fifteen days ago onward (the
// five-line statement of the calendar, whose text ends with the doctor's
// code written as decimal digits) and goes to the first row.
void OpenCalendarEvents(db::TIBQuery& q, int doctor);

// Appends one event block per row of `q` (from the current row on, blocks
// separated by ",") to `script`, and each event's state to `states` (see
// AppendStateEntry). `minutes` is every event's length.
void AppendCalendarEvents(db::TIBQuery& q, int minutes, std::string& script, std::string& states);

}  // namespace agenda
