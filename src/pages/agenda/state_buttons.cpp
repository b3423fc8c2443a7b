// The appointment's state from the details dialog: arrived, in consultation,
// done, missed, cancelled (BTNMUDAESTADO, with the state in EDESTADO and the
// appointment in EDCOD). Each state stamps its own time (HORACHEGADA,
// HORAINICIO, HORAFIM) and ESTADOEM says when the state last changed
// (data/store_appointment_state.h, shared with the day list's trash icon).
// Nothing is deleted: a cancelled appointment keeps its row for the history
// and leaves the calendar, so its time is free again. Runs on the session's
// worker thread, inside its request.
#include <string>

#include "data/store_appointment_state.h"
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

  if (!data::StoreAppointmentState(*UserSession(), cod, estado, rtl::Now()))
    throw rtl::Error("Esta consulta não existe mais. Atualize a agenda.");
  pages::AnnounceAppointmentChange(*UserSession(), cod);
  AddReplyScript(agenda::StateChangeScript(cod, estado));
}
