// Booking an appointment, in four steps: the time chosen in the calendar
// (btnjanpac), the patient search (btnpesqpac), the new time slot with its
// defaults (btncadagenda) and the save (BTNSALVAAGENDA).
#include <chrono>
#include <string>

#include "data/patient_search.h"
#include "pages/common/user_session.h"
#include "pages/agenda/agenda_scripts.h"
#include "pages/agenda/uprincipal.h"
#include "pages/registry/SweetAlerts.h"
#include "rtl/datetime.h"
#include "rtl/error.h"
#include "rtl/strings.h"

namespace {

// The patient search waits this long before its statement, as it always has;
// no worker thread waits meanwhile (a timer of the server does).
constexpr auto kSearchPause = std::chrono::milliseconds(200);

// A code from the browser as an integer; anything else is refused with a
// message for the receptionist.
int CodeOrError(const std::string& text, const char* what) {
  int value = 0;
  if (!rtl::TryStrToInt(text, value)) {
    throw rtl::Error(std::string("Código ") + what + " inválido (\"" + text + "\"). " +
                     "Nada foi gravado: escolha o horário na agenda de novo.");
  }
  return value;
}

}  // namespace

void Tfprincipal::btnjanpacAsyncClick(web::TObject* /*Sender*/, web::TStringList* /*EventParams*/) {
  const rtl::TDateTime chosen = rtl::StrToDate(dataag->Text);
  // Only dates count: an earlier hour of today is accepted.
  if (rtl::Date() > chosen) {
    WebApplication()->ShowMessage(agenda::kPastDateMessage);
    return;
  }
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
    const int count = QPesqPac.RecordCount();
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

  LBPESQPAC->Caption = std::move(Lista);
  LBPESQPAC->RepaintControl();
  GRIDPESQPAC->RepaintControl();  // the paged view shows the first rows of the result
  AddReplyScript(agenda::kScriptDT);
}

void Tfprincipal::btncadagendaAsyncClick(web::TObject* /*Sender*/,
                                         web::TStringList* /*EventParams*/) {
  // Every input is checked before anything is written.
  const int medico = CodeOrError(EDCODMEDAG->Text, "do médico");
  const int paciente = CodeOrError(EDCODPAC->Text, "do paciente");
  const rtl::TDateTime dia = rtl::StrToDate(dataag->Text);
  const rtl::TDateTime hora = rtl::StrToTime(horaag->Text);

  TIWUserSession& s = Sessao();
  s.Agendamento(medico, dia);
  db::TIBQuery& slot = s.QHoraAgenda;
  slot.Open();
  // A booking left in the dialog without saving is discarded, never stored
  // by the next one; so are changes a failed save left in the cache.
  if (slot.State() == db::dsInsert || slot.State() == db::dsEdit) slot.Cancel();
  if (slot.UpdatesPending()) slot.CancelUpdates();

  db::TIBQuery& q = s.QPesquisa;
  q.Close();
  q.SQL.Clear();
  q.SQL.Add("SELECT * FROM MEDICOS");
  q.SQL.Add("WHERE CODMEDICO=" + rtl::IntToStr(medico));
  q.Open();

  slot.Append();
  ClaimPendingBooking();
  slot.FieldByName("HORA").SetAsDateTime(hora);
  slot.FieldByName("CODPACIENTE").SetAsInteger(paciente);
  slot.FieldByName("CODAGENDAMENTO").Assign(s.QAgendamento.FieldByName("CODAGENDAMENTO"));
  slot.FieldByName("VALOR").Assign(q.FieldByName("VALORCONSULTA"));

  AddReplyScript(agenda::ChangedControlScript("LKCONVENIO"));
  AddReplyScript(agenda::ChangedControlScript("LKTIPO"));
  AddReplyScript(agenda::kMemoResizeScript);
  AddReplyScript(agenda::ChangedControlScript("MEMOOBS"));

  slot.FieldByName("CODTIPOATENDIMENTO").Assign(s.QTipo.FieldByName("CODTIPOATENDIMENTO"));
  slot.FieldByName("CODCONVENIO").Assign(s.QConvenios.FieldByName("CODCONVENIO"));

  AddReplyScript(agenda::kShowBookingDialog);
}

void Tfprincipal::BTNSALVAAGENDAClick(web::TObject* /*Sender*/) {
  CheckPendingBooking();
  TIWUserSession& s = Sessao();
  db::TIBQuery& slot = s.QHoraAgenda;
  if (slot.State() != db::dsInsert) {
    // Only a new appointment is ever saved here; a stored one is not rewritten.
    if (slot.State() == db::dsEdit) slot.Cancel();
    throw rtl::Error(
        "Nenhuma consulta sendo marcada: escolha um horário na agenda e o paciente antes de "
        "salvar.");
  }
  slot.Post();
  s.TsPadrao.EnsureActive();
  s.TsPadrao.CommitRetaining();
  AbreAgenda(s.QMedAge.FieldByName("CODMEDICO").AsString());
}
