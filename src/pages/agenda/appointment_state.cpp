// The appointment's state from the details dialog: arrived, in consultation,
// done, missed, cancelled (BTNMUDAESTADO, with the state in EDESTADO and the
// appointment in EDCOD). Each state stamps its own time (HORACHEGADA,
// HORAINICIO, HORAFIM) and ESTADOEM says when the state last changed.
// Nothing is deleted: a cancelled appointment keeps its row for the history
// and leaves the calendar, so its time is free again. Runs on the session's
// worker thread, inside its request.
#include <string>

#include "db/dataset.h"
#include "pages/agenda/agenda_scripts.h"
#include "pages/agenda/uprincipal.h"
#include "pages/common/live_agenda.h"
#include "pages/common/user_session.h"
#include "rtl/datetime.h"
#include "rtl/error.h"
#include "rtl/strings.h"

void Tfprincipal::BTNMUDAESTADOAsyncClick(web::TObject* /*Sender*/,
                                          web::TStringList* /*EventParams*/) {
  int cod = 0;
  if (!rtl::TryStrToInt(EDCOD->Text, cod) || cod <= 0)
    throw rtl::Error("Abra a consulta na agenda de novo: o código dela não veio.");
  const std::string estado = EDESTADO->Text;
  if (!agenda::IsAppointmentState(estado) || estado == "marcada")
    throw rtl::Error("Situação da consulta desconhecida: \"" + estado + "\".");

  TIWUserSession& s = Sessao();
  const rtl::TDateTime now = rtl::Now();
  db::TIBQuery q("MudaEstado");
  q.SetDatabase(&s.Db);
  q.SetTransaction(&s.TsPadrao);
  // Each state stamps its own time; the earlier stamps stay.
  std::string stamp;
  if (estado == "chegou") stamp = ", HORACHEGADA = :AGORA";
  if (estado == "atendimento") stamp = ", HORAINICIO = :AGORA";
  if (estado == "finalizada") stamp = ", HORAFIM = :AGORA";
  q.SQL.Add("UPDATE HORASAGENDAMENTO SET ESTADO = :ESTADO, ESTADOEM = :QUANDO" + stamp +
            " WHERE CODHORAAGENDAMENTO = :COD");
  q.ParamByName("ESTADO").SetAsString(estado);
  q.ParamByName("QUANDO").SetAsDateTime(now);
  if (!stamp.empty()) q.ParamByName("AGORA").SetAsTime(now - rtl::DateOf(now));
  q.ParamByName("COD").SetAsInteger(cod);
  s.TsPadrao.EnsureActive();
  int changed = 0;
  int medico = 0;  // whose calendar shows the appointment
  try {
    q.ExecSQL();
    changed = q.RowsAffected();
    if (changed) {
      q.SQL.Clear();
      q.SQL.Add(
          "SELECT A.CODMEDICO FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A ON "
          "A.CODAGENDAMENTO = H.CODAGENDAMENTO WHERE H.CODHORAAGENDAMENTO = :COD");
      q.ParamByName("COD").SetAsInteger(cod);
      q.Open();
      if (!q.IsEmpty()) medico = q.Fields(0).AsInteger();
      q.Close();
    }
    s.TsPadrao.CommitRetaining();
  } catch (...) {
    s.TsPadrao.RollbackRetaining();
    throw;
  }
  if (changed == 0) throw rtl::Error("Esta consulta não existe mais. Atualize a agenda.");
  if (medico) pages::AnnounceDoctorChange(medico);
  AddReplyScript(agenda::StateChangeScript(cod, estado));
}
