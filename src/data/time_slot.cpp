#include "data/time_slot.h"

#include "data/day_appointments.h"
#include "db/dataset.h"
#include "db/transaction.h"

namespace data {

std::optional<SlotRow> ReadSlot(db::TIBDatabase& database, db::TIBTransaction& transaction,
                                int code) {
  db::TIBQuery q("LeHorario");
  q.SetDatabase(&database);
  q.SetTransaction(&transaction);
  q.SQL.Add(
      "SELECT H.CODAGENDAMENTO, A.CODMEDICO, A.DATA, H.HORA, H.CODPACIENTE, H.ESTADO "
      "FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO "
      "WHERE H.CODHORAAGENDAMENTO = :COD");
  q.ParamByName("COD").SetAsInteger(code);
  transaction.EnsureActive();
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  SlotRow slot;
  slot.code = code;
  slot.day_agenda = q.FieldByName("CODAGENDAMENTO").AsInteger();
  slot.doctor = q.FieldByName("CODMEDICO").AsInteger();
  db::TField& data = q.FieldByName("DATA");
  if (!data.IsNull()) slot.date = data.AsDateTime();
  db::TField& hora = q.FieldByName("HORA");
  if (!hora.IsNull()) slot.time = hora.AsDateTime();
  slot.patient = q.FieldByName("CODPACIENTE").AsInteger();
  slot.state = StateOrBooked(q.FieldByName("ESTADO").AsString());
  return slot;
}

}  // namespace data
