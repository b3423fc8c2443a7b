// The time slots of a day agenda as stored: the slot's row of
// HORASAGENDAMENTO with its day agenda's doctor and date, the doctor's name
// and the patient's name and phones. One statement read by its slot code
// (CODHORAAGENDAMENTO) or by its day agenda (CODAGENDAMENTO): behind the
// live calendar's announcement, rescheduling, the day list's icons and the
// WhatsApp confirmation links.
//
// The other reads of an appointment differ on purpose: the day list and day
// sheet read SPAGENDA (day_appointments.h: every slot of the day, free ones
// too, with the plan and kind names), and the details dialog keeps its own
// fixed statement (pages/agenda/details.cpp: fee, plan, kind, note and the
// state's time columns, in the statement text the dialog has always run).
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
#include <vector>

#include "rtl/datetime.h"

namespace db {
class TIBDatabase;
class TIBTransaction;
}  // namespace db

namespace data {

struct SlotRow {
  int code = 0;                        // CODHORAAGENDAMENTO
  int day_agenda = 0;                  // CODAGENDAMENTO
  int doctor = 0;                      // the day agenda's CODMEDICO; 0 when it has none
  std::optional<rtl::TDateTime> date;  // the day agenda's DATA
  std::optional<rtl::TDateTime> time;  // HORA; none for a slot without time
  int patient = 0;                     // CODPACIENTE; 0 for a free slot
  std::string state;                   // ESTADO; "marcada" when the row has none
  std::string doctor_name;             // MEDICOS.NOME; empty without a doctor row
  bool patient_found = false;          // a PACIENTES row has CODPACIENTE
  std::string patient_name;            // PACIENTES.NOME, CELULAR and FONE
  std::string mobile;
  std::string home;
};

// The slot `code` of a day agenda, the code bound as a parameter; none when
// no slot has that code (or its day agenda row is missing). Starts
// `transaction` when it is not active.
std::optional<SlotRow> ReadSlot(db::TIBDatabase& database, db::TIBTransaction& transaction,
                                int code);

// Every slot of day agenda `day_agenda`, the code bound as a parameter, in no
// particular order. Starts `transaction` when it is not active.
std::vector<SlotRow> ReadDayAgendaSlots(db::TIBDatabase& database,
                                        db::TIBTransaction& transaction, int day_agenda);

}  // namespace data
