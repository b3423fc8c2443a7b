// The appointment's state from the details dialog: arrived, in consultation,
// done, missed, cancelled (BTNMUDAESTADO, with the state in EDESTADO and the
// appointment in EDCOD). Each state stamps its own time (HORACHEGADA,
// HORAINICIO, HORAFIM) and ESTADOEM says when the state last changed
// (data/store_appointment_state.h, shared with the day list's trash icon).
// Nothing is deleted: a cancelled appointment keeps its row for the history
// and leaves the calendar, so its time is free again. A state that does not
// apply is refused; a move back (finalizada to chegou, say) is stored only
// when confirmed in the page, and the operator's log records it. Runs on
// the session's worker thread, inside its request.
#include <string>

#include "data/state_words.h"
#include "data/store_appointment_state.h"
#include "pages/agenda/agenda_scripts.h"
#include "pages/agenda/uprincipal.h"
#include "pages/common/live_agenda.h"
#include "pages/common/operator_log.h"
#include "pages/common/user_session.h"
#include "rtl/datetime.h"
#include "rtl/error.h"
#include "rtl/strings.h"

void Tfprincipal::BTNMUDAESTADOAsyncClick(web::TObject* /*Sender*/,
                                          web::TStringList* /*EventParams*/) {
  int cod = 0;
  if (!rtl::TryStrToInt(EDCOD->Text, cod) || cod <= 0)
    throw rtl::Error("Abra a consulta na agenda de novo: o código dela não veio.");
  // "desfazer:<state>": a move back the receptionist confirmed.
  const std::string kDesfazer = "desfazer:";
  const bool confirmado = EDESTADO->Text.rfind(kDesfazer, 0) == 0;
  const std::string estado = confirmado ? EDESTADO->Text.substr(kDesfazer.size()) : EDESTADO->Text;
  if (!agenda::IsAppointmentState(estado) || estado == "marcada")
    throw rtl::Error("Situação da consulta desconhecida: \"" + estado + "\".");

  // The state it has now: a move that does not apply is refused, a move
  // back only when confirmed, and then written to the operator's log.
  db::TIBQuery& q = UserSession()->QPesquisa;
  q.Close();
  q.SQL.Clear();
  q.SQL.Add("SELECT ESTADO FROM HORASAGENDAMENTO WHERE CODHORAAGENDAMENTO = :COD");
  q.ParamByName("COD").SetAsInteger(cod);
  q.Open();
  if (q.IsEmpty()) throw rtl::Error("Esta consulta não existe mais. Atualize a agenda.");
  const std::string atual = agenda::StateOrBooked(q.FieldByName("ESTADO").AsString());
  q.Close();
  if (!data::StateMoveApplies(atual, estado))
    throw rtl::Error("A consulta está \"" + data::StateLabel(atual) + "\": \"" +
                     data::StateLabel(estado) + "\" não se aplica a ela. Nada foi mudado.");
  if (data::IsStateMoveBack(atual, estado) && !confirmado)
    throw rtl::Error("Voltar a consulta de \"" + data::StateLabel(atual) + "\" para \"" +
                     data::StateLabel(estado) + "\" pede confirmação. Nada foi mudado.");

  if (!data::StoreAppointmentState(*UserSession(), cod, estado, rtl::Now()))
    throw rtl::Error("Esta consulta não existe mais. Atualize a agenda.");
  if (data::IsStateMoveBack(atual, estado))
    pages::OperatorNote("Consulta " + std::to_string(cod) + " voltou de " + atual + " para " +
                        estado + " (confirmado na recepção).");
  pages::AnnounceAppointmentChange(*UserSession(), cod);
  AddReplyScript(agenda::StateChangeScript(cod, estado));
}
