/*
 * Reads time slots through one SELECT shared by both lookups: ReadSlots adds a WHERE on the chosen
 * HORASAGENDAMENTO key, binds the code, starts the transaction when needed and turns each row into
 * a SlotRow. ReadSlot keys it by slot code and keeps the first row; ReadDayAgendaSlots keys it by
 * day agenda and keeps all. The inner join to AGENDAMENTO drops slots whose day agenda row is
 * missing, while the left joins leave doctor and patient fields empty.
 */
#include "data/time_slot.h"

#include <utility>

#include "data/day_appointments.h"
#include "db/dataset.h"
#include "db/transaction.h"

namespace data {

namespace {

// The slots whose `key` column (of H) is `code`.
std::vector<SlotRow> ReadSlots(db::TIBDatabase& database, db::TIBTransaction& transaction,
                               const char* key, int code) {
  db::TIBQuery q("LeHorario");
  q.SetDatabase(&database);
  q.SetTransaction(&transaction);
  // key is spliced into the statement text, not bound, so callers pass only fixed column names of
  // H.
  q.SQL.Add(
      std::string("SELECT H.CODHORAAGENDAMENTO, H.CODAGENDAMENTO, A.CODMEDICO, A.DATA, H.HORA, "
                  "H.CODPACIENTE, H.ESTADO, M.NOME MEDICO, P.CODPACIENTE PACIENTE, P.NOME, "
                  "P.CELULAR, P.FONE "
                  "FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO "
                  "LEFT JOIN MEDICOS M ON M.CODMEDICO = A.CODMEDICO "
                  "LEFT JOIN PACIENTES P ON P.CODPACIENTE = H.CODPACIENTE "
                  "WHERE H.") +
      key + " = :COD");
  q.ParamByName("COD").SetAsInteger(code);
  transaction.EnsureActive();
  q.Open();
  std::vector<SlotRow> slots;
  for (q.First(); !q.Eof(); q.Next()) {
    SlotRow slot;
    slot.code = q.FieldByName("CODHORAAGENDAMENTO").AsInteger();
    slot.day_agenda = q.FieldByName("CODAGENDAMENTO").AsInteger();
    slot.doctor = q.FieldByName("CODMEDICO").AsInteger();
    db::TField& data = q.FieldByName("DATA");
    // A NULL DATA or HORA leaves the optional empty.
    if (!data.IsNull()) slot.date = data.AsDateTime();
    db::TField& hora = q.FieldByName("HORA");
    if (!hora.IsNull()) slot.time = hora.AsDateTime();
    slot.patient = q.FieldByName("CODPACIENTE").AsInteger();
    slot.state = StateOrBooked(q.FieldByName("ESTADO").AsString());
    slot.doctor_name = q.FieldByName("MEDICO").AsString();
    // P.CODPACIENTE is NULL whenever the left join found no PACIENTES row, even when H.CODPACIENTE
    // is set.
    slot.patient_found = !q.FieldByName("PACIENTE").IsNull();
    slot.patient_name = q.FieldByName("NOME").AsString();
    slot.mobile = q.FieldByName("CELULAR").AsString();
    slot.home = q.FieldByName("FONE").AsString();
    slots.push_back(std::move(slot));
  }
  return slots;
}

}  // namespace

std::optional<SlotRow> ReadSlot(db::TIBDatabase& database, db::TIBTransaction& transaction,
                                int code) {
  std::vector<SlotRow> slots = ReadSlots(database, transaction, "CODHORAAGENDAMENTO", code);
  // A slot code is meant to match at most one row; only the first is kept.
  if (slots.empty()) return std::nullopt;
  return std::move(slots.front());
}

std::vector<SlotRow> ReadDayAgendaSlots(db::TIBDatabase& database,
                                        db::TIBTransaction& transaction, int day_agenda) {
  return ReadSlots(database, transaction, "CODAGENDAMENTO", day_agenda);
}

}  // namespace data
