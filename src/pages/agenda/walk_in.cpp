// The walk-in patient form of the agenda page's search dialog: "Novo
// paciente" (BTNNOVOPACAG) opens a small form (EDNOVONOME, EDNOVOCEL,
// EDNOVONASC, LKNOVOCONV) with the searched name, birth date or mobile
// filled in; BTNSALVANOVOPAC checks it as the registration page does (no
// blank name, texts within their columns, a plausible birth date, a plan
// that exists), warns about a patient with the same name and birth date
// (saving anyway stays possible), stores the patient and goes on to the
// booking of the chosen time with it, without leaving the page.
//
// Runs on the worker thread that holds the session, like the page's other
// handlers.
#include <string>

#include "pages/agenda/uprincipal.h"
#include "pages/common/user_session.h"
#include "pages/common/patient_checks.h"
#include "pages/common/refusal.h"
#include "rtl/datetime.h"
#include "rtl/strings.h"
#include "web/common/escape.h"

namespace {

constexpr int kNomeMax = 50;     // PACIENTES.NOME
constexpr int kCelularMax = 30;  // PACIENTES.CELULAR

web::TIWEdit* FormEdit(Tfprincipal* page, const char* name, int max_length,
                       const char* placeholder) {
  auto* edit = new web::TIWEdit(page, name);
  edit->Css = "form-control";
  edit->MaxLength = max_length;
  edit->SubmitOnAsyncEvent = true;
  edit->SetStylesOff();
  const std::string hint = std::string("placeholder=\"") + placeholder + "\"";
  edit->OnHTMLTag = [hint](web::TObject*, web::TIWHTMLTag* tag) { tag->Add(hint); };
  return edit;
}

// A button of the form whose asynchronous click runs `handler`.
web::TIWButton* FormButton(Tfprincipal* page, const char* name, const char* caption,
                           const char* css,
                           void (Tfprincipal::*handler)(web::TObject*, web::TStringList*)) {
  auto* button = new web::TIWButton(page, name);
  button->Caption = caption;
  button->Css = css;
  button->SetStylesOff();
  button->OnAsyncClick = [page, handler](web::TObject* Sender, web::TStringList* EventParams) {
    (page->*handler)(Sender, EventParams);
  };
  return button;
}

// The typed text without control characters, refused when longer than its
// column.
std::string Texto(const web::TIWEdit* edit, const char* campo, int largura) {
  std::string texto = pages::WithoutControlCharacters(edit->Text);
  const std::size_t tamanho = rtl::Utf8Length(texto);
  if (tamanho > static_cast<std::size_t>(largura)) {
    throw pages::Refusal(std::string("O campo ") + campo + " aceita no máximo " +
                            std::to_string(largura) + " caracteres; o digitado tem " +
                            std::to_string(tamanho) + ".");
  }
  return texto;
}

// A searched text that is a name (no digits): what the form starts with.
bool PareceNome(const std::string& texto) {
  for (char c : texto)
    if (c >= '0' && c <= '9') return false;
  return true;
}

// A searched text shaped "dd/mm/aaaa", which the search takes as a birth date.
bool PareceData(const std::string& texto) {
  if (texto.size() != 10) return false;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const bool barra = i == 2 || i == 5;
    if (barra ? texto[i] != '/' : (texto[i] < '0' || texto[i] > '9')) return false;
  }
  return true;
}

}  // namespace

void Tfprincipal::CriaNovoPaciente() {
  BTNNOVOPACAG = FormButton(this, "BTNNOVOPACAG", "Novo paciente", "btn btn-default",
                            &Tfprincipal::BTNNOVOPACAGAsyncClick);
  EDNOVONOME = FormEdit(this, "EDNOVONOME", kNomeMax, "Nome completo");
  EDNOVOCEL = FormEdit(this, "EDNOVOCEL", kCelularMax, "(00) 00000-0000");
  EDNOVONASC = FormEdit(this, "EDNOVONASC", 10, "dd/mm/aaaa");
  EDNOVONOME->InputName = "Nome";
  EDNOVOCEL->InputName = "Celular";
  EDNOVONASC->InputName = "Nascimento";
  LKNOVOCONV = new web::TIWComboBox(this, "LKNOVOCONV");
  LKNOVOCONV->RequireSelection = false;
  LKNOVOCONV->NoSelectionText = "Sem convênio";
  LKNOVOCONV->Css = "form-control";
  LKNOVOCONV->SetStylesOff();
  BTNSALVANOVOPAC = FormButton(this, "BTNSALVANOVOPAC", "Salvar e marcar", "btn btn-success",
                               &Tfprincipal::BTNSALVANOVOPACAsyncClick);
  EDNOVOCONFIRMA = new web::TIWEdit(this, "EDNOVOCONFIRMA");
  EDNOVOCONFIRMA->SubmitOnAsyncEvent = true;
  EDNOVOCONFIRMA->SetStylesOff();
}

void Tfprincipal::BTNNOVOPACAGAsyncClick(web::TObject* /*Sender*/,
                                         web::TStringList* /*EventParams*/) {
  // The plans as they are now, by name.
  db::TIBQuery& q = UserSession()->QPesquisa;
  q.Close();
  q.SQL.Clear();
  q.SQL.Add("SELECT CODCONVENIO, DESCRICAO FROM CONVENIOS ORDER BY DESCRICAO");
  q.Open();
  novo_convenios_.clear();
  LKNOVOCONV->Items.Clear();
  for (q.First(); !q.Eof(); q.Next()) {
    novo_convenios_.push_back(q.FieldByName("CODCONVENIO").AsInteger());
    LKNOVOCONV->Items.Add(q.FieldByName("DESCRICAO").AsString());
  }
  q.Close();
  LKNOVOCONV->ItemIndex = -1;

  // The searched text starts the field it was: a name, a birth date or else
  // (digits) a mobile.
  const std::string procurado = rtl::Trim(edpesqpac->Text);
  const bool nome = PareceNome(procurado), data = PareceData(procurado);
  EDNOVONOME->Text = nome ? procurado : std::string();
  EDNOVONASC->Text = data ? procurado : std::string();
  EDNOVOCEL->Text = nome || data ? std::string() : procurado;
  EDNOVOCONFIRMA->Text.clear();
  for (web::TIWControl* c : std::initializer_list<web::TIWControl*>{
           EDNOVONOME, EDNOVOCEL, EDNOVONASC, LKNOVOCONV, EDNOVOCONFIRMA})
    c->RepaintControl();
  AddReplyScript("mostraNovoPaciente();");
}

void Tfprincipal::BTNSALVANOVOPACAsyncClick(web::TObject* /*Sender*/,
                                            web::TStringList* /*EventParams*/) {
  try {
    SalvaNovoPaciente();
  } catch (const pages::Refusal& e) {
    AddReplyScript(pages::RefusalScript(e.what()));
  }
}

void Tfprincipal::SalvaNovoPaciente() {
  // A confirmation counts for this save only.
  const bool confirmado = EDNOVOCONFIRMA->Text == "1";
  EDNOVOCONFIRMA->Text.clear();
  EDNOVOCONFIRMA->RepaintControl();

  const std::string nome = Texto(EDNOVONOME, "Nome", kNomeMax);
  if (nome.empty())
    throw pages::Refusal("Digite o nome do paciente: um cadastro sem nome não pode ser salvo.");
  const std::string celular = Texto(EDNOVOCEL, "Celular", kCelularMax);
  const std::string nasc_texto = rtl::Trim(EDNOVONASC->Text);
  rtl::TDateTime nasc = 0;
  const bool tem_nasc = !nasc_texto.empty();
  if (tem_nasc) {
    if (!rtl::TryStrToDate(nasc_texto, nasc))
      throw pages::Refusal("Data de nascimento inválida (\"" + nasc_texto +
                              "\"): digite a data como dd/mm/aaaa.");
    pages::ConfereNascimento(nasc, nasc_texto);
  }
  TIWUserSession& s = *UserSession();
  int convenio = 0;
  const int item = LKNOVOCONV->ItemIndex;
  if (item >= 0) {
    if (item >= static_cast<int>(novo_convenios_.size()))
      throw pages::Refusal("Convênio inválido: escolha o convênio na lista de novo.");
    convenio = novo_convenios_[static_cast<std::size_t>(item)];
    db::TIBQuery& q = s.QPesquisa;
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT COUNT(*) AS N FROM CONVENIOS WHERE CODCONVENIO = :COD");
    q.ParamByName("COD").SetAsInteger(convenio);
    q.Open();
    const bool existe = q.FieldByName("N").AsInteger() > 0;
    q.Close();
    if (!existe)
      throw pages::Refusal("O convênio escolhido não existe mais: abra o formulário de novo.");
  }

  if (tem_nasc && !confirmado) {
    if (auto igual = pages::ProcuraPacienteIgual(s.QPesquisa, nome, nasc, 0)) {
      // "Abrir o cadastro existente" books the patient already registered.
      const std::string usar = "$('#pesqpac').modal('hide'); cadAgenda(" +
                               std::to_string(igual->codigo) + ", \"" + web::JsEscape(igual->nome) +
                               "\");";
      AddReplyScript(
          pages::AvisoPacienteIgualScript(*igual, "EDNOVOCONFIRMA", "BTNSALVANOVOPAC", usar));
      return;
    }
  }

  // Stored through the session's patient dataset: key, registration date and
  // the same checks as the registration page.
  db::TIBQuery& p = s.QPaciente;
  p.Close();
  p.ParamByName("CODPACIENTE").SetAsInteger(0);  // no patient has code 0
  p.Open();
  p.Append();
  try {
    p.FieldByName("NOME").SetAsString(nome);
    p.FieldByName("CELULAR").SetAsString(celular);
    if (tem_nasc) p.FieldByName("DATANASC").SetAsDateTime(nasc);
    if (convenio != 0) p.FieldByName("CODCONVENIO").SetAsInteger(convenio);
    pages::ConferePaciente(p);
    p.Post();  // the session's after-post handling applies it
  } catch (...) {
    if (p.State() == db::dsInsert || p.State() == db::dsEdit) p.Cancel();
    if (p.UpdatesPending()) p.CancelUpdates();
    throw;
  }
  s.TsPadrao.EnsureActive();
  s.TsPadrao.CommitRetaining();
  const int codigo = p.FieldByName("CODPACIENTE").AsInteger();
  const std::string salvo = p.FieldByName("NOME").AsString();

  for (web::TIWEdit* e : {EDNOVONOME, EDNOVOCEL, EDNOVONASC}) {
    e->Text.clear();
    e->RepaintControl();
  }
  LKNOVOCONV->ItemIndex = -1;
  LKNOVOCONV->RepaintControl();
  // The booking goes on as for a patient chosen from the list.
  AddReplyScript("escondeNovoPaciente(); $('#pesqpac').modal('hide'); cadAgenda(" +
                 std::to_string(codigo) + ", \"" + web::JsEscape(salvo) + "\");");
}
