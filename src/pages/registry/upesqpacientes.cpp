#include "pages/registry/upesqpacientes.h"

#include <unordered_map>
#include <vector>

#include "data/patient_search.h"
#include "pages/common/bind.h"
#include "pages/common/user_session.h"
#include "pages/common/SweetAlerts.h"
#include "pages/registry/list_page_head.h"
#include "pages/registry/registry_rows.h"
#include "pages/registry/ucadpaciente.h"
#include "rtl/error.h"
#include "rtl/strings.h"
#include "web/common/escape.h"

namespace {

// The name of a city or plan by its code, looked up once per code within one
// rendering of the list (the texts are those a look-up per row would give).
class LookupCache {
 public:
  LookupCache(db::TIBQuery& scratch, std::string statement, std::string column)
      : scratch_(scratch), statement_(std::move(statement)), column_(std::move(column)) {}

  const std::string& Text(int code) {
    auto it = texts_.find(code);
    if (it != texts_.end()) return it->second;
    scratch_.Close();
    if (scratch_.SQL.Count() != 1 || scratch_.SQL[0] != statement_) {
      scratch_.SQL.Clear();
      scratch_.SQL.Add(statement_);
    }
    scratch_.ParamByName("CODIGO").SetAsInteger(code);
    scratch_.Open();
    // A code without its row gives the empty text.
    std::string text =
        scratch_.IsEmpty() ? std::string() : scratch_.FieldByName(column_).AsString();
    return texts_.emplace(code, std::move(text)).first->second;
  }

 private:
  db::TIBQuery& scratch_;
  std::string statement_;
  std::string column_;
  std::unordered_map<int, std::string> texts_;
};

}  // namespace

Tfpesqpacientes::Tfpesqpacientes(web::TIWApplication* AOwner) : web::TIWAppForm(AOwner) {
  TIWUserSession& s = *UserSession();

  registry::NewListPageHead(this, s, LBEMP, lbtitulo, EDPESQUISA);
  EDPESQUISA->OnHTMLTag = [this](web::TObject* ASender, web::TIWHTMLTag* ATag) {
    EDPESQUISAHTMLTag(ASender, ATag);
  };

  EDPESQUISA->SubmitOnAsyncEvent = true;  // its text travels with BTNPESQDIGITA

  btnpesq = new web::TIWButton(this, "btnpesq");
  btnpesq->OnClick = [this](web::TObject* Sender) { btnpesqClick(Sender); };

  EDCOD = new web::TIWEdit(this, "EDCOD");
  EDCOD->Text = "cod";

  btnalt = new web::TIWButton(this, "btnalt");
  btnalt->OnClick = [this](web::TObject* Sender) { btnaltClick(Sender); };

  BTNCADPAC = new web::TIWButton(this, "BTNCADPAC");
  BTNCADPAC->OnClick = [this](web::TObject* Sender) { BTNCADPACClick(Sender); };

  BTNVOLTAR = new web::TIWButton(this, "BTNVOLTAR");
  BTNVOLTAR->OnClick = [this](web::TObject* Sender) { BTNVOLTARClick(Sender); };

  BTNPESQDIGITA = new web::TIWButton(this, "BTNPESQDIGITA");
  BTNPESQDIGITA->OnAsyncClick = [this](web::TObject* Sender, web::TStringList* EventParams) {
    BTNPESQDIGITAAsyncClick(Sender, EventParams);
  };

  IWTemplateProcessorHTML1->OnUnknownTag = [this](const std::string& AName, std::string& VValue) {
    IWTemplateProcessorHTML1UnknownTag(AName, VValue);
  };

  QPacientes.SetDatabase(&s.Db);
  QPacientes.SetTransaction(&s.TsPadrao);
}

// The first display lists nobody: no patient has a null code.
void Tfpesqpacientes::IWAppFormCreate() {
  QPacientes.Close();
  QPacientes.SQL.Clear();
  QPacientes.SQL.Add("select * from PACIENTES");
  QPacientes.SQL.Add("WHERE CODPACIENTE IS NULL");
  QPacientes.Open();
}

void Tfpesqpacientes::btnpesqClick(web::TObject* /*Sender*/) {
  const std::string texto = EDPESQUISA->Text;  // as typed: blanks count
  if (rtl::Utf8Length(texto) < 3) {
    // The previous list stays.
    AddToInitProc(SweetAlerts::swalError("", "Digite no minímo 3 caracteres"));
    return;
  }
  // Case, accents and punctuation do not count; digits find phones and
  // "dd/mm/aaaa" the birth date.
  data::OpenPatientSearch(QPacientes, texto, data::Blanks::kBlanks);
}

void Tfpesqpacientes::BTNPESQDIGITAAsyncClick(web::TObject* /*Sender*/,
                                              web::TStringList* /*EventParams*/) {
  // The script searches from the third character on; a shorter text changes
  // nothing (no alert while typing).
  const std::string texto = EDPESQUISA->Text;
  if (rtl::Utf8Length(texto) < 3) return;
  data::OpenPatientSearch(QPacientes, texto, data::Blanks::kBlanks);
  WebApplication()->CallBackResponse()->AddJavaScriptToExecute(
      "mostraPacientes(\"" + web::JsEscape(Linhas()) + "\", \"" +
      web::JsEscape(data::PatientSearchCutNotice(QPacientes)) + "\");");
}

void Tfpesqpacientes::btnaltClick(web::TObject* /*Sender*/) {
  // The code travels as text from the browser: only a whole number opens a
  // patient.
  int codigo = 0;
  if (!rtl::TryStrToInt(EDCOD->Text, codigo)) {
    AddToInitProc(
        SweetAlerts::swalError("", "Escolha um paciente da lista pelo botão da sua linha."));
    return;
  }
  AbreCadastro(codigo);
}

void Tfpesqpacientes::BTNCADPACClick(web::TObject* /*Sender*/) {
  // No patient has the code 0: the result is empty and a new row starts,
  // with its key and registration date from the session's insert handling.
  TIWUserSession& s = *UserSession();
  s.QCidades.Open();
  s.QPaciente.Close();
  s.QPaciente.ParamByName("CODPACIENTE").SetAsInteger(0);
  s.QPaciente.Open();
  s.QPaciente.Append();
  AbreRegistro();
}

void Tfpesqpacientes::AbreCadastro(int codigo) {
  TIWUserSession& s = *UserSession();
  s.QCidades.Open();
  s.QPaciente.Close();
  s.QPaciente.ParamByName("CODPACIENTE").SetAsInteger(codigo);
  s.QPaciente.Open();
  s.QPaciente.Edit();  // a code without patient starts a new one
  AbreRegistro();
}

void Tfpesqpacientes::AbreRegistro() {
  auto* registro = new Tfcadpaciente(WebApplication());
  registro->AoSalvar = [this](const std::string& nome) { PacienteSalvo(nome); };
  registro->Show();
}

void Tfpesqpacientes::PacienteSalvo(const std::string& nome) {
  if (QPacientes.Active()) {
    QPacientes.Close();
    QPacientes.Open();  // the same search, with the values now stored
  }
  AddToInitProc(SweetAlerts::swalMessage("Paciente salvo", nome + " foi salvo.", "success"));
}

void Tfpesqpacientes::BTNVOLTARClick(web::TObject* /*Sender*/) {
  Release();
}

void Tfpesqpacientes::EDPESQUISAHTMLTag(web::TObject* /*ASender*/, web::TIWHTMLTag* ATag) {
  ATag->Add("placeholder=\"Digite o Nome e pressione Enter\"");
}

void Tfpesqpacientes::IWTemplateProcessorHTML1UnknownTag(const std::string& AName,
                                                         std::string& VValue) {
  const std::string name = rtl::UpperAscii(AName);
  if (name == "GRIDPESQ") {
    VValue += Linhas();
  } else if (name == "AVISOBUSCA") {
    // Empty unless the list was cut (closed or first display: empty too).
    if (QPacientes.Active()) VValue += web::HtmlEscape(data::PatientSearchCutNotice(QPacientes));
  }
}

std::string Tfpesqpacientes::Linhas() {
  std::string linhas;
  if (!QPacientes.Active()) return linhas;

  TIWUserSession& s = *UserSession();
  LookupCache cidades(s.QPesquisa, "SELECT * FROM CIDADES WHERE CODCIDADE=:CODIGO", "NOME");
  LookupCache convenios(s.QPesquisa, "SELECT * FROM CONVENIOS WHERE CODCONVENIO=:CODIGO",
                        "DESCRICAO");

  db::TField& cod = QPacientes.FieldByName("CODPACIENTE");
  db::TField& nome = QPacientes.FieldByName("NOME");
  db::TField& fone = QPacientes.FieldByName("FONE");
  db::TField& codcidade = QPacientes.FieldByName("CODCIDADE");
  db::TField& codconvenio = QPacientes.FieldByName("CODCONVENIO");

  const std::string sem_cidade(registry::kCidadeNaoInformada);
  const std::string sem_convenio(registry::kConvenioNaoInformado);
  // A cut search lists its first rows; the notice says the rest exist.
  int restantes = data::PatientsListed(QPacientes);
  for (QPacientes.First(); !QPacientes.Eof() && restantes > 0; QPacientes.Next(), --restantes) {
    const std::string& cidade =
        codcidade.IsNull() ? sem_cidade : cidades.Text(codcidade.AsInteger());
    const std::string& conv =
        codconvenio.IsNull() ? sem_convenio : convenios.Text(codconvenio.AsInteger());
    linhas += registry::PatientRow(cod.AsInteger(), nome.AsString(), fone.AsString(), cidade, conv);
  }
  return linhas;
}
