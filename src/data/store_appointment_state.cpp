/*
 * Writes an appointment's new state with one UPDATE on the session's TsPadrao, setting ESTADO and
 * ESTADOEM and, when the state has a stamp column, that column too; success commits with
 * CommitRetaining, a failure rolls back and rethrows.
 */
#include "data/store_appointment_state.h"

#include "data/state_words.h"
#include "data/UserSessionUnit.h"
#include "db/dataset.h"

namespace data {

bool StoreAppointmentState(TIWUserSession& s, int cod, const std::string& state,
                           rtl::TDateTime now) {
  db::TIBQuery q("MudaEstado");
  q.SetDatabase(&s.Db);
  q.SetTransaction(&s.TsPadrao);
  // Each state stamps its own time; the earlier stamps stay.
  std::string stamp;
  if (const char* column = StateStampColumn(state))
    stamp = std::string(", ") + column + " = :AGORA";
  q.SQL.Add("UPDATE HORASAGENDAMENTO SET ESTADO = :ESTADO, ESTADOEM = :QUANDO" + stamp +
            " WHERE CODHORAAGENDAMENTO = :COD");
  q.ParamByName("ESTADO").SetAsString(state);
  q.ParamByName("QUANDO").SetAsDateTime(now);
  // The stamp keeps only the time of day, now less rtl::DateOf(now), so 10:02 is stored whatever
  // the date.
  if (!stamp.empty()) q.ParamByName("AGORA").SetAsTime(now - rtl::DateOf(now));
  q.ParamByName("COD").SetAsInteger(cod);
  s.TsPadrao.EnsureActive();
  int changed = 0;
  try {
    q.ExecSQL();
    changed = q.RowsAffected();
    s.TsPadrao.CommitRetaining();
  } catch (...) {
    s.TsPadrao.RollbackRetaining();
    throw;
  }
  return changed != 0;
}

}  // namespace data
