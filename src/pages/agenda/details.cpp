// Appointment details (double-click in the calendar), the doctor picker (the
// calendar's header button) and the paging of the patient grid.
#include <string>

#include "data/state_words.h"
#include "pages/common/user_session.h"
#include "pages/agenda/agenda_scripts.h"
#include "pages/agenda/uprincipal.h"
#include "rtl/datetime.h"
#include "rtl/strings.h"

namespace {

// How far btnant and btnprox move the grid: its row count.
constexpr int kGridPage = 7;

}  // namespace

void Tfprincipal::BTNMOSTRAAGAsyncClick(web::TObject* /*Sender*/,
                                        web::TStringList* /*EventParams*/) {
  // Only a whole number reaches the statement; anything else does nothing.
  int cod = 0;
  if (!rtl::TryStrToInt(EDCOD->Text, cod)) return;

  // Not data::ReadSlot: the dialog runs its own fixed statement, on the
  // session's QPesquisa, for the fee, plan, kind, note and state times.
  db::TIBQuery& q = UserSession()->QPesquisa;
  q.Close();
  q.SQL.Clear();
  q.SQL.Add(
      "SELECT hr.*, A.DATA, m.nome medico, c.descricao convenio, p.nome paciente, t.descricao tipo "
      " "
      "FROM horasagendamento HR");
  q.SQL.Add("join agendamento a on a.codagendamento=hr.codagendamento");
  q.SQL.Add("LEFT join medicos m on m.codmedico=a.codmedico");
  q.SQL.Add("LEFT join convenios c on c.codconvenio=hr.codconvenio");
  q.SQL.Add("LEFT join tipoatendimento t on t.codtipoatendimento=hr.codtipoatendimento");
  q.SQL.Add("LEFT join pacientes p on p.codpaciente=hr.codpaciente");
  q.SQL.Add("WHERE hr.codhoraagendamento=" + rtl::IntToStr(cod));  // the fixed text splices it
  q.Open();
  if (q.IsEmpty()) return;  // no such appointment: the dialog does not open

  agenda::AppointmentDetails d;
  db::TField& hora = q.FieldByName("HORA");
  d.hora = hora.IsNull() ? std::string() : rtl::FormatDateTime("hh:nn", hora.AsDateTime());
  d.data = q.FieldByName("DATA").AsString();
  d.medico = q.FieldByName("MEDICO").AsString();
  d.paciente = q.FieldByName("PACIENTE").AsString();
  d.convenio = q.FieldByName("CONVENIO").AsString();
  d.tipo = q.FieldByName("TIPO").AsString();
  db::TField& valor = q.FieldByName("VALOR");
  d.valor = valor.IsNull() ? std::string() : rtl::MoneyText(valor.AsScaled(2), 2);  // "180,50"
  // --- appointment life: the observations and the state go with the
  // dialog's labels.
  AGOBS->Caption = q.FieldByName("OBS").AsString();
  AGOBS->RepaintControl();
  const std::string estado = agenda::StateOrBooked(q.FieldByName("ESTADO").AsString());
  db::TField& quando = q.FieldByName(data::StateTimeColumn(estado));
  AGESTADO->Caption = agenda::StateCaption(
      estado, quando.IsNull() ? std::string() : rtl::FormatDateTime("hh:nn", quando.AsDateTime()));
  AGESTADO->Css = "estado-" + estado;
  AGESTADO->RepaintControl();
  // --- end appointment life
  for (const std::string& script : agenda::DetailsScripts(d)) AddReplyScript(script);
}

void Tfprincipal::btnpesqmedicoAsyncClick(web::TObject* /*Sender*/,
                                          web::TStringList* /*EventParams*/) {
  db::TIBQuery& q = UserSession()->QPesquisa;
  q.Close();
  q.SQL.Clear();
  q.SQL.Add("SELECT * FROM MEDICOS");
  q.SQL.Add("ORDER BY NOME");
  q.Open();
  q.First();

  std::string Lista = "<div class=\"list-group\">";
  if (!q.IsEmpty()) {
    db::TField& cod = q.FieldByName("CODMEDICO");
    db::TField& nome = q.FieldByName("NOME");
    for (; !q.Eof(); q.Next()) agenda::AppendDoctorEntry(Lista, cod.AsLargeInt(), nome.AsString());
  }
  Lista += "</div>";

  LBTBLMED->Caption = std::move(Lista);
  LBTBLMED->RepaintControl();
  AddReplyScript(agenda::kShowDoctorPicker);
}

void Tfprincipal::BTNABREAGClick(web::TObject* /*Sender*/) {
  AbreAgenda(EDCODMEDAG->Text);
}

void Tfprincipal::btnantAsyncClick(web::TObject* /*Sender*/, web::TStringList* /*EventParams*/) {
  // Before the first search (or after a new time was chosen) there is no
  // result to page through: the empty grid stays as it is.
  if (!QPesqPac.Active()) return;
  QPesqPac.MoveBy(-kGridPage);
  GRIDPESQPAC->RepaintControl();
  AddReplyScript(agenda::kGridClassScript);
}

void Tfprincipal::btnproxAsyncClick(web::TObject* /*Sender*/, web::TStringList* /*EventParams*/) {
  if (!QPesqPac.Active()) return;
  QPesqPac.MoveBy(kGridPage);
  GRIDPESQPAC->RepaintControl();
  AddReplyScript(agenda::kGridClassScript);
}
