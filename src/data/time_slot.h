// One time slot of a day agenda read by its code (CODHORAAGENDAMENTO): the
// slot's row of HORASAGENDAMENTO with its day agenda's doctor and date. The
// one read behind the live calendar's announcement, rescheduling and the day
// list's icons.
//
//   const std::optional<data::SlotRow> slot = data::ReadSlot(s.Db, s.TsPadrao, cod);
//   if (!slot) ... gone
//   if (slot->state == "desmarcada") ...
//
// The read takes no lock; a caller that must hold the row or its day agenda
// locks it itself. Runs on the thread that holds the session (its request
// lock), in the transaction given; keeps nothing.
#pragma once

#include <optional>
#include <string>

#include "rtl/datetime.h"

namespace db {
class TIBDatabase;
class TIBTransaction;
}  // namespace db

namespace data {

struct SlotRow {
  int code = 0;                        // CODHORAAGENDAMENTO
  int day_agenda = 0;                   // CODAGENDAMENTO
  int doctor = 0;                      // the day agenda's CODMEDICO; 0 when it has none
  std::optional<rtl::TDateTime> date;  // the day agenda's DATA
  std::optional<rtl::TDateTime> time;  // HORA; none for a slot without time
  int patient = 0;                     // CODPACIENTE; 0 for a free slot
  std::string state;                   // ESTADO; "marcada" when the row has none
};

// The slot `code` of a day agenda, the code bound as a parameter; none when
// no slot has that code (or its day agenda row is missing). Starts
// `transaction` when it is not active.
std::optional<SlotRow> ReadSlot(db::TIBDatabase& database, db::TIBTransaction& transaction,
                                int code);

}  // namespace data
