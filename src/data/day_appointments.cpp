/*
 * Reads one row of SPAGENDA into a DaySlot, and opens a query on the booked, timed slots of every
 * day agenda of a date, or of one doctor only. OpenDayAppointments rewrites the whole statement on
 * each call, so a query reused for other work can be passed in. After it opens, ReadDaySlot reads
 * the current row as the caller walks the rows.
 */
#include "data/day_appointments.h"

#include "db/dataset.h"

namespace data {

DaySlot ReadDaySlot(db::TIBQuery& q) {
  DaySlot slot;
  slot.code = q.FieldByName("CODHORAAGENDAMENTO").AsInteger();
  db::TField& hora = q.FieldByName("HORA");
  // A null HORA leaves the optional empty rather than storing a zero time.
  if (!hora.IsNull()) slot.time = hora.AsDateTime();
  slot.patient = q.FieldByName("CODPACIENTE").AsInteger();
  slot.name = q.FieldByName("NOME").AsString();
  slot.phone = q.FieldByName("FONE").AsString();
  slot.plan = q.FieldByName("CONVENIO").AsString();
  slot.kind = q.FieldByName("TIPO").AsString();
  slot.note = q.FieldByName("OBS").AsString();
  slot.state = StateOrBooked(q.FieldByName("ESTADO").AsString());
  db::TField& chegada = q.FieldByName("HORACHEGADA");
  if (!chegada.IsNull()) slot.arrival = chegada.AsDateTime();
  return slot;
}

void OpenDayAppointments(db::TIBQuery& q, rtl::TDateTime day, std::optional<int> doctor) {
  q.Close();
  q.SQL.Clear();
  q.SQL.Add(
      "SELECT A.CODMEDICO, M.NOME MEDICO, P.DATANASC, P.CELULAR, S.*"
      " FROM AGENDAMENTO A"
      " CROSS JOIN SPAGENDA(A.CODAGENDAMENTO) S"
      " LEFT JOIN MEDICOS M ON M.CODMEDICO = A.CODMEDICO"
      " LEFT JOIN PACIENTES P ON P.CODPACIENTE = S.CODPACIENTE"
      " WHERE A.DATA = :DIA AND S.CODPACIENTE IS NOT NULL AND S.HORA IS NOT NULL");
  // The doctor filter goes before ORDER BY, and its parameter is bound below only in that same
  // case.
  if (doctor) q.SQL.Add(" AND A.CODMEDICO = :CODMEDICO");
  q.SQL.Add(" ORDER BY M.NOME, A.CODMEDICO, S.HORA");
  // DateOf drops the time of day, so a date-and-time value still matches the DATA column.
  q.ParamByName("DIA").SetAsDate(rtl::DateOf(day));
  if (doctor) q.ParamByName("CODMEDICO").SetAsInteger(*doctor);
  q.Open();
}

}  // namespace data
