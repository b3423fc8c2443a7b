// The day's appointments, read in one place for the day list and the day
// sheet: the rows of the stored procedure SPAGENDA (one per time slot of a
// day agenda: time, patient, phone, plan, kind, observations, state and
// arrival), either walked in the session's QSpHoraAgendamento (the day list)
// or joined over every day agenda of a date (the day sheet, with the doctor,
// the birth date and the mobile beside them).
//
//   data::OpenDayAppointments(q, day, doctor);          // q on the session's Db
//   for (q.First(); !q.Eof(); q.Next()) {
//     const data::DaySlot slot = data::ReadDaySlot(q);  // QSpHoraAgendamento too
//     ... data::StateLabel(slot.state) ...
//   }
//
// Not data::ReadSlot (time_slot.h): SPAGENDA lists every slot of the day,
// free ones too, with the plan and kind by name, as the day list shows them.
//
// Runs on the thread that holds the session (its request lock); the
// functions keep nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/state_words.h"
#include "rtl/datetime.h"

namespace db {
class TIBQuery;
}

namespace data {

// One row of SPAGENDA. Texts are the database's plain texts (not escaped).
struct DaySlot {
  int code = 0;                        // CODHORAAGENDAMENTO
  std::optional<rtl::TDateTime> time;  // HORA; none for a slot without time
  int patient = 0;                     // CODPACIENTE; 0 for a free slot
  std::string name;                    // the patient's
  std::string phone;
  std::string plan;
  std::string kind;
  std::string note;                       // OBS, typed at booking
  std::string state;                      // ESTADO; "marcada" when the row has none
  std::optional<rtl::TDateTime> arrival;  // HORACHEGADA
};

// The current row of a dataset that selects SPAGENDA's columns.
DaySlot ReadDaySlot(db::TIBQuery& q);

// Opens `q` (its database and transaction already set) on the booked slots
// with a time of every day agenda of `day`, or only of `doctor`'s: SPAGENDA's
// columns plus CODMEDICO, MEDICO (the doctor's name), DATANASC and CELULAR,
// ordered by the doctor's name and code, then time. Parameters are bound.
void OpenDayAppointments(db::TIBQuery& q, rtl::TDateTime day, std::optional<int> doctor);

}  // namespace data
