// The live refresh of an open agenda page: when another desk changed the
// appointments of the doctor the page shows, the page's script
// (js/agenda_ao_vivo.js) puts the doctor's code into EDAOVIVO and clicks
// BTNATUALIZAAG; the reply hands the calendar the doctor's events again,
// read and escaped as the set-up script does (calendar_events.h), with the
// announcement counter read before them. Nothing else on the page changes:
// open dialogs and typed texts stay. Runs on the session's worker thread.
#include <string>

#include "db/dataset.h"
#include "pages/agenda/agenda_scripts.h"
#include "pages/agenda/booking_rules.h"
#include "pages/agenda/calendar_events.h"
#include "pages/agenda/uprincipal.h"
#include "pages/common/live_agenda.h"
#include "pages/common/user_session.h"
#include "rtl/strings.h"

void Tfprincipal::CriaAgendaAoVivo() {
  EDAOVIVO = new web::TIWEdit(this, "EDAOVIVO");
  EDAOVIVO->SetStylesOff();
  BTNATUALIZAAG = new web::TIWButton(this, "BTNATUALIZAAG");
  BTNATUALIZAAG->OnAsyncClick = [this](web::TObject* Sender, web::TStringList* EventParams) {
    BTNATUALIZAAGAsyncClick(Sender, EventParams);
  };
}

void Tfprincipal::BTNATUALIZAAGAsyncClick(web::TObject* /*Sender*/,
                                          web::TStringList* /*EventParams*/) {
  TIWUserSession& s = *UserSession();
  const agenda::DoctorRef medico = agenda::RequireDoctor(s.Db, s.TsPadrao, EDAOVIVO->Text);
  const std::uint64_t changes = pages::DoctorChangeCounter(medico.code);
  db::TIBQuery q("AgendaAoVivo");
  q.SetDatabase(&s.Db);
  q.SetTransaction(&s.TsPadrao);
  s.TsPadrao.EnsureActive();
  agenda::OpenCalendarEvents(q, medico.code);
  std::string events;
  std::string states;
  agenda::AppendCalendarEvents(q, medico.minutes, events, states);
  q.Close();
  // The colours by state (a cancelled one leaves the calendar).
  LBESTADOS->Caption = agenda::CalendarStates(states);
  LBESTADOS->RepaintControl();
  AddReplyScript("AgendaAoVivo.eventos(" + std::to_string(medico.code) + ", " +
                 std::to_string(changes) + ", [" + events + "]);");
}
