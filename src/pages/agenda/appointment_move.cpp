// Rescheduling an appointment (BTNMOVEAG): from "Remarcar" in the details
// dialog or from dragging the event in the calendar, after the browser's
// confirmation naming the old and the new date and time. The appointment is
// EDCOD, the new date and time EDREMDATA and EDREMHORA. The same checks as a
// new booking apply (the doctor exists, the new time is not past, an
// overlapping live appointment warns and only a confirmed overbooking
// moves), and the new day's agenda row is found or created as Agendamento
// does. The row keeps its code, patient, plan, fee, note and state. Runs on
// the session's worker thread, inside its request; a full submit, so the
// calendar is drawn again on the new day.
#include <optional>
#include <string>

#include "data/time_slot.h"
#include "db/dataset.h"
#include "pages/agenda/agenda_scripts.h"
#include "pages/agenda/booking_rules.h"
#include "pages/agenda/uprincipal.h"
#include "pages/common/user_session.h"
#include "rtl/datetime.h"
#include "rtl/error.h"
#include "rtl/strings.h"

void Tfprincipal::BTNMOVEAGClick(web::TObject* /*Sender*/) {
  int cod = 0;
  if (!rtl::TryStrToInt(EDCOD->Text, cod) || cod <= 0)
    throw rtl::Error("Abra a consulta na agenda de novo: o código dela não veio.");
  TIWUserSession& s = *UserSession();
  const rtl::TDateTime dia = rtl::StrToDate(EDREMDATA->Text);
  const rtl::TDateTime hora = rtl::StrToTime(EDREMHORA->Text);

  const std::optional<data::SlotRow> slot = data::ReadSlot(s.Db, s.TsPadrao, cod);
  if (!slot) throw rtl::Error("Esta consulta não existe mais. Atualize a agenda.");
  // A day agenda without a doctor is refused by RequireDoctor (an empty code).
  const std::string medico_text = slot->doctor != 0 ? std::to_string(slot->doctor) : std::string();
  const std::string& estado = slot->state;
  if (estado == "desmarcada")
    throw rtl::Error("Esta consulta foi desmarcada: marque uma nova no horário desejado.");
  const agenda::DoctorRef medico = agenda::RequireDoctor(s.Db, s.TsPadrao, medico_text);
  agenda::RequireNotPast(dia, hora, medico.minutes, rtl::Now());
  agenda::RequireWorkingTime(s.Qconf, hora, medico.minutes);

  // The new day's agenda row, found or created (and committed); the
  // calendar follows the appointment there.
  s.Agendamento(medico.code, dia);
  calendar_moved_to_ = agenda::IsoDate(dia);
  const int day_agenda = s.QAgendamentoCODAGENDAMENTO.AsInteger();
  const std::optional<std::string> ask = agenda::GuardedStore(
      s.Db, s.TsPadrao, {day_agenda, dia, hora, medico, cod, EDENCAIXE->Text}, "BTNMOVEAG",
      [&](bool overbooked) {
        db::TIBQuery q("Remarca");
        q.SetDatabase(&s.Db);
        q.SetTransaction(&s.TsPadrao);
        q.SQL.Add(
            "UPDATE HORASAGENDAMENTO SET CODAGENDAMENTO = :AGENDA, HORA = :HORA, ENCAIXE = "
            ":ENCAIXE WHERE CODHORAAGENDAMENTO = :COD");
        q.ParamByName("AGENDA").SetAsInteger(day_agenda);
        q.ParamByName("HORA").SetAsTime(hora - rtl::DateOf(hora));
        if (overbooked)
          q.ParamByName("ENCAIXE").SetAsInteger(1);
        else
          q.ParamByName("ENCAIXE").Clear();
        q.ParamByName("COD").SetAsInteger(cod);
        q.ExecSQL();
      });
  if (ask) {
    AbreAgenda(medico_text);
    AddToInitProc(*ask);
    return;
  }
  EDENCAIXE->Text.clear();
  AbreAgenda(medico_text);
}
