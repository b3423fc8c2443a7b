// Booking an appointment, in four steps: the time chosen in the calendar
// (btnjanpac), the patient search (btnpesqpac), the new time slot with its
// defaults (btncadagenda) and the save (BTNSALVAAGENDA).
#include <chrono>
#include <optional>
#include <string>

#include "data/patient_search.h"
#include "pages/common/user_session.h"
#include "pages/common/working_days.h"
#include "pages/agenda/agenda_scripts.h"
#include "pages/agenda/booking_rules.h"
#include "pages/agenda/uprincipal.h"
#include "pages/common/SweetAlerts.h"
#include "rtl/datetime.h"
#include "rtl/error.h"
#include "rtl/strings.h"
#include "web/common/escape.h"

namespace {

// The patient search waits this long before its statement, as it always has;
// no worker thread waits meanwhile (a timer of the server does).
constexpr auto kSearchPause = std::chrono::milliseconds(200);

}  // namespace

void Tfprincipal::btnjanpacAsyncClick(web::TObject* /*Sender*/, web::TStringList* /*EventParams*/) {
  TIWUserSession& s = *UserSession();
  const rtl::TDateTime chosen = rtl::StrToDate(dataag->Text);
  const rtl::TDateTime hora = rtl::StrToTime(horaag->Text);
  const agenda::DoctorRef medico = agenda::RequireDoctor(s.Db, s.TsPadrao, EDCODMEDAG->Text);
  // The slot in progress may still be booked (a walk-in); an earlier one may
  // not.
  if (agenda::IsPast(chosen, hora, medico.minutes, rtl::Now())) {
    WebApplication()->ShowMessage(agenda::kPastDateMessage);
    return;
  }
  // Only a time within the working hours, on one of the doctor's slots.
  const std::string fora =
      pages::WorkingTimeRefusal(pages::ReadWorkingHours(s.Qconf), hora, medico.minutes);
  if (!fora.empty()) {
    AddReplyScript(SweetAlerts::swalError("", fora));
    return;
  }
  // A day the clinic does not work: booked only when confirmed (the
  // browser puts the date into EDDIAFECHADO and asks again).
  if (pages::IsClosedDay(pages::WorkingDays(s.Qconf), chosen) &&
      EDDIAFECHADO->Text != rtl::DateToStr(chosen)) {
    AddReplyScript("confirmaDiaFechado(\"" + web::JsEscape(pages::ClosedDayQuestion(chosen)) +
                   "\", \"" + rtl::DateToStr(chosen) + "\");");
    return;
  }
  // --- occupied time: named before the search; the receptionist may go on
  // with an overbooking on purpose.
  if (const int dia = agenda::FindDayAgenda(s.Db, s.TsPadrao, medico.code, chosen)) {
    const auto overlaps = agenda::FindOverlaps(s.Db, s.TsPadrao, dia, hora, medico.minutes);
    const std::string subject = agenda::ConfirmationSubject(chosen, hora, medico.code);
    if (!agenda::AllConfirmed(overlaps, subject, EDENCAIXE->Text)) {
      AddReplyScript(agenda::OverlapConfirmScript(overlaps, subject, "BTNJANPAC"));
      return;
    }
  }
  // --- end occupied time
  LBPESQPAC->Caption = agenda::kSearchPrompt;
  LBPESQPAC->RepaintControl();
  QPesqPac.Close();
  GRIDPESQPAC->RepaintControl();  // the paged view empties with the result
  ActiveControl = edpesqpac;
  AddReplyScript(agenda::kGridClassScript);
  AddReplyScript(agenda::kShowSearchDialog);
}

void Tfprincipal::btnpesqpacAsyncClick(web::TObject* /*Sender*/,
                                       web::TStringList* /*EventParams*/) {
  const std::string t = edpesqpac->Text;
  if (rtl::Utf8Length(t) < 3) {
    LBPESQPAC->Caption = agenda::kSearchTooShort;
    LBPESQPAC->RepaintControl();
    AddReplyScript(agenda::ChangedControlScript("LBPESQPAC"));
    AddReplyScript(SweetAlerts::swalError("", agenda::kSearchTooShortAlert));
    return;
  }
  LBPESQPAC->Caption = agenda::kSearching;
  LBPESQPAC->RepaintControl();
  AddReplyScript(agenda::ChangedControlScript("LBPESQPAC"));
  WebApplication()->CallBackResponse()->ContinueAfter(kSearchPause,
                                                      [this, t] { PesqPacAfterPause(t); });
}

void Tfprincipal::PesqPacAfterPause(const std::string& t) {
  // The text is bound as a parameter: what the user typed never becomes
  // part of the statement. Case, accents and punctuation do not count.
  data::OpenPatientSearch(QPesqPac, t, data::Blanks::kAnyText);
  QPesqPac.First();

  LBPESQPAC->Caption = agenda::kSearchingDot;
  LBPESQPAC->RepaintControl();
  AddReplyScript(agenda::ChangedControlScript("LBPESQPAC"));

  std::string Lista = agenda::PatientTableHead();
  if (!QPesqPac.IsEmpty()) {
    const int count = data::PatientsListed(QPesqPac);
    db::TField& cod = QPesqPac.FieldByName("CODPACIENTE");
    db::TField& nome = QPesqPac.FieldByName("NOME");
    db::TField& nasc = QPesqPac.FieldByName("DATANASC");
    Lista.reserve(Lista.size() + static_cast<std::size_t>(count) * 330);
    // Rows are read in place, so the grid keeps the first row current.
    for (int r = 1; r <= count; ++r) {
      agenda::AppendPatientRow(Lista, cod.AsIntegerAt(r), nome.AsStringAt(r), nasc.AsStringAt(r));
    }
  }
  Lista += agenda::PatientTableTail();
  // A cut list says so under the table.
  const std::string corte = data::PatientSearchCutNotice(QPesqPac);
  if (!corte.empty())
    Lista += "<p class=\"text-warning\" id=\"pesqpac-cortada\">" + web::HtmlEscape(corte) + "</p>";

  LBPESQPAC->Caption = std::move(Lista);
  LBPESQPAC->RepaintControl();
  GRIDPESQPAC->RepaintControl();  // the paged view shows the first rows of the result
  AddReplyScript(agenda::kScriptDT);
}

void Tfprincipal::btncadagendaAsyncClick(web::TObject* /*Sender*/,
                                         web::TStringList* /*EventParams*/) {
  // Every input is checked before anything is written: the doctor and the
  // patient exist, the time is not past.
  TIWUserSession& s = *UserSession();
  const agenda::DoctorRef doctor = agenda::RequireDoctor(s.Db, s.TsPadrao, EDCODMEDAG->Text);
  const int medico = doctor.code;
  const agenda::PatientRef paciente = agenda::RequirePatient(s.Db, s.TsPadrao, EDCODPAC->Text);
  const rtl::TDateTime dia = rtl::StrToDate(dataag->Text);
  const rtl::TDateTime hora = rtl::StrToTime(horaag->Text);
  agenda::RequireNotPast(dia, hora, doctor.minutes, rtl::Now());
  agenda::RequireWorkingTime(s.Qconf, hora, doctor.minutes);

  s.Agendamento(medico, dia);
  db::TIBQuery& slot = s.QHoraAgenda;
  slot.Open();
  // A booking left in the dialog without saving is discarded, never stored
  // by the next one; so are changes a failed save left in the cache.
  if (slot.State() == db::dsInsert || slot.State() == db::dsEdit) slot.Cancel();
  if (slot.UpdatesPending()) slot.CancelUpdates();

  // The dialog's title names the patient, also when the page is drawn again
  // with the dialog open (a refused save).
  {
    db::TIBQuery nome("QNomeDaMarcacao");
    nome.SetDatabase(&s.Db);
    nome.SetTransaction(&s.TsPadrao);
    nome.SQL.Add("SELECT NOME FROM PACIENTES WHERE CODPACIENTE = :CODPACIENTE");
    nome.ParamByName("CODPACIENTE").SetAsInteger(paciente.code);
    nome.Open();
    LBCADPACIENTE->Caption = nome.IsEmpty() ? std::string() : nome.FieldByName("NOME").AsString();
  }
  LBCADHORARIO->Caption = rtl::DateToStr(dia) + " às " + rtl::FormatDateTime("hh:nn", hora);

  db::TIBQuery& q = s.QPesquisa;
  q.Close();
  q.SQL.Clear();
  q.SQL.Add("SELECT * FROM MEDICOS");
  q.SQL.Add("WHERE CODMEDICO=" + rtl::IntToStr(medico));  // the fixed text splices the code
  q.Open();

  slot.Append();
  ClaimPendingBooking();
  slot.FieldByName("HORA").SetAsDateTime(hora);
  slot.FieldByName("CODPACIENTE").SetAsInteger(paciente.code);
  slot.FieldByName("CODAGENDAMENTO").Assign(s.QAgendamento.FieldByName("CODAGENDAMENTO"));
  slot.FieldByName("VALOR").Assign(q.FieldByName("VALORCONSULTA"));

  AddReplyScript(agenda::ChangedControlScript("LKCONVENIO"));
  AddReplyScript(agenda::ChangedControlScript("LKTIPO"));
  AddReplyScript(agenda::kMemoResizeScript);
  AddReplyScript(agenda::ChangedControlScript("MEMOOBS"));

  slot.FieldByName("CODTIPOATENDIMENTO").Assign(s.QTipo.FieldByName("CODTIPOATENDIMENTO"));
  slot.FieldByName("CODCONVENIO").Assign(s.QConvenios.FieldByName("CODCONVENIO"));
  // The patient's own plan when there is one: billing goes to the insurer
  // the patient has.
  if (paciente.plan != 0) slot.FieldByName("CODCONVENIO").SetAsInteger(paciente.plan);
  // A new booking starts with empty observations, not the last one's text.
  memoobs->RepaintControl();

  AddReplyScript(agenda::kShowBookingDialog);
}

void Tfprincipal::BTNSALVAAGENDAClick(web::TObject* /*Sender*/) {
  CheckPendingBooking();
  // Refused or waiting for the overbooking's confirmation, the booking goes
  // on in the page drawn after this submit.
  KeepPendingBookingInNextRendering();
  TIWUserSession& s = *UserSession();
  db::TIBQuery& slot = s.QHoraAgenda;
  if (slot.State() != db::dsInsert) {
    // Only a new appointment is ever saved here; a stored one is not rewritten.
    if (slot.State() == db::dsEdit) slot.Cancel();
    throw rtl::Error(
        "Nenhuma consulta sendo marcada: escolha um horário na agenda e o paciente antes de "
        "salvar.");
  }
  // The same checks as every booking step, on what is about to be stored.
  const agenda::DoctorRef medico =
      agenda::RequireDoctor(s.Db, s.TsPadrao, s.QAgendamentoCODMEDICO.AsString());
  agenda::RequirePatient(s.Db, s.TsPadrao, s.QHoraAgendaCODPACIENTE.AsString());
  const rtl::TDateTime dia = s.QAgendamentoDATA.AsDateTime();
  const rtl::TDateTime hora = s.QHoraAgendaHORA.AsDateTime();
  agenda::RequireNotPast(dia, hora, medico.minutes, rtl::Now());
  agenda::RequireWorkingTime(s.Qconf, hora, medico.minutes);
  agenda::RequireFee(s.QHoraAgendaVALOR);

  // --- double booking: the check and the store hold the day agenda's row,
  // so another desk saving on this doctor and day waits, then sees this
  // appointment.
  const std::optional<std::string> ask = agenda::GuardedStore(
      s.Db, s.TsPadrao,
      {s.QAgendamentoCODAGENDAMENTO.AsInteger(), dia, hora, medico, 0, EDENCAIXE->Text},
      "BTNSALVAAGENDA", [&](bool overbooked) {
        if (overbooked) s.QHoraAgendaENCAIXE.SetAsInteger(1);
        slot.Post();
      });
  if (ask) {
    AbreAgenda(s.QMedAge.FieldByName("CODMEDICO").AsString());
    AddToInitProc(*ask);
    return;
  }
  EDENCAIXE->Text.clear();
  // --- end double booking
  AbreAgenda(s.QMedAge.FieldByName("CODMEDICO").AsString());
}
