// The day list rows' icons. The browser (registry.js setaProd) puts the
// slot's code into EDCODLISTA and clicks:
// - BTNDESMARCALISTA (the trash icon, after a confirmation): the appointment
//   is cancelled as the details dialog's "Desmarcar" does it (the row kept,
//   its state "desmarcada" with its moment; its time free again) and the list
//   is read again;
// - BTNMARCARLISTA (the "+" icon): the agenda page is shown again on that
//   doctor and day, with the booking dialog open for that time, as if the
//   receptionist had clicked the time in the calendar.
// A code from the browser is only used when it is a whole number naming a
// slot of the day agenda the list shows. Runs on the worker thread that
// holds the session's lock, like the page.
#include <optional>
#include <string>

#include "data/store_appointment_state.h"
#include "data/time_slot.h"
#include "db/dataset.h"
#include "pages/common/live_agenda.h"
#include "pages/common/user_session.h"
#include "pages/registry/upesqagenda.h"
#include "rtl/datetime.h"
#include "rtl/error.h"
#include "rtl/strings.h"

void Tfpesqagenda::CriaAcoesDaLista() {
  EDCODLISTA = new web::TIWEdit(this, "EDCODLISTA");
  EDCODLISTA->MaxLength = 12;
  EDCODLISTA->SetStylesOff();
  BTNDESMARCALISTA = new web::TIWButton(this, "BTNDESMARCALISTA");
  BTNDESMARCALISTA->OnClick = [this](web::TObject* Sender) { BTNDESMARCALISTAClick(Sender); };
  BTNMARCARLISTA = new web::TIWButton(this, "BTNMARCARLISTA");
  BTNMARCARLISTA->OnClick = [this](web::TObject* Sender) { BTNMARCARLISTAClick(Sender); };
}

void Tfpesqagenda::RefreshRows() {
  db::TIBQuery& agenda = UserSession()->QAgendamento;
  AbreAgendaDoDia(agenda.FieldByName("CODMEDICO").AsInteger(),
                  agenda.FieldByName("DATA").AsDateTime());
}

data::SlotRow Tfpesqagenda::SlotFromBrowser() {
  int cod = 0;
  if (!rtl::TryStrToInt(rtl::Trim(EDCODLISTA->Text), cod) || cod <= 0)
    throw rtl::Error("O horário escolhido na lista não veio. Escolha-o de novo.");
  TIWUserSession& s = *UserSession();
  const std::optional<data::SlotRow> slot = data::ReadSlot(s.Db, s.TsPadrao, cod);
  const bool listed =
      slot && slot->day_agenda == s.QAgendamento.FieldByName("CODAGENDAMENTO").AsInteger();
  if (!listed || !slot->time) {
    RefreshRows();
    throw rtl::Error(
        "Este horário não está mais na agenda deste dia. A lista foi atualizada: confira e "
        "escolha de novo.");
  }
  return *slot;
}

void Tfpesqagenda::BTNDESMARCALISTAClick(web::TObject* /*Sender*/) {
  const data::SlotRow slot = SlotFromBrowser();
  if (slot.patient == 0) throw rtl::Error("Este horário não tem consulta para desmarcar.");
  if (slot.state == "desmarcada") {
    RefreshRows();
    throw rtl::Error("Esta consulta já estava desmarcada.");
  }
  const bool stored =
      data::StoreAppointmentState(*UserSession(), slot.code, "desmarcada", rtl::Now());
  if (stored) pages::AnnounceAppointmentChange(*UserSession(), slot.code);
  RefreshRows();
  if (!stored) throw rtl::Error("Esta consulta não existe mais. A lista foi atualizada.");
  EDCODLISTA->Text.clear();
}

void Tfpesqagenda::BTNMARCARLISTAClick(web::TObject* /*Sender*/) {
  const data::SlotRow slot = SlotFromBrowser();
  TIWUserSession& s = *UserSession();
  s.MarcarNoHorario.medico = s.QAgendamento.FieldByName("CODMEDICO").AsInteger();
  s.MarcarNoHorario.dia = rtl::DateOf(s.QAgendamento.FieldByName("DATA").AsDateTime());
  s.MarcarNoHorario.hora = *slot.time - rtl::DateOf(*slot.time);
  EDCODLISTA->Text.clear();
  Release();
}
