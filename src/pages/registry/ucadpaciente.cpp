/*
 * Builds and runs the patient registration page. The constructor creates data-bound edits and
 * lookups over the session's patient dataset; the handlers check, post and commit that dataset.
 * Saving passes three gates in order: edits holding a refused text, ConferePaciente's checks, and
 * a warning about a patient with the same name and birth date, which is skipped when
 * EDCONFIRMAIGUAL was posted as "1". The city and plan prompts carry the typed name in EDTEMPDESC.
 * A name already registered is chosen as it stands; a new one is appended, committed and then
 * chosen in the patient record. Refusals reach the user as alert scripts.
 */
#include "pages/registry/ucadpaciente.h"

#include "db/error.h"
#include "pages/common/bind.h"
#include "pages/common/user_session.h"
#include "pages/common/SweetAlerts.h"
#include "pages/common/patient_checks.h"
#include "pages/registry/patient_history.h"
#include "pages/common/refusal.h"
#include "pages/registry/unique_names.h"
#include "rtl/error.h"
#include "rtl/strings.h"
#include "pages/common/clinic_name.h"

namespace {

// The commit step: start the transaction when it is not active, then commit
// it keeping its context, so the session's open datasets keep their rows.
void CommitStep(db::TIBTransaction& transaction) {
  transaction.EnsureActive();
  transaction.CommitRetaining();
}

// A row appended to a list of the registration page could not be stored:
// it leaves the list, which shows the database's rows again.
void DesfazInclusao(db::TIBQuery& lista) {
  // Cancel drops a row not yet posted. A row already posted but not yet applied can only be undone
  // by CancelUpdates.
  if (lista.State() == db::dsInsert || lista.State() == db::dsEdit) lista.Cancel();
  if (lista.UpdatesPending()) {
    lista.CancelUpdates();
    // The list is reopened only when cached updates were discarded. A cancelled unposted row needs
    // no reload.
    lista.Close();
    lista.Open();
  }
}

}  // namespace

Tfcadpaciente::Tfcadpaciente(web::TIWApplication* AOwner) : web::TIWAppForm(AOwner) {
  TIWUserSession& s = *UserSession();
  web::DataBindingPtr paciente = pages::Bind(s.DsPaciente);

  // `tab` counts up across every control created below, so the tab order follows creation order.
  int tab = 0;
  // Every edit made here is a TKeptTextDBEdit added to textos_, the list ConfereDigitados scans
  // before a save. Its caption names it in refusal messages.
  auto texto = [&](const char* name, const char* field, int max_length, const char* caption) {
    auto* edit = new TKeptTextDBEdit(this, name, caption);
    edit->DataSource = paciente;
    edit->DataField = field;
    edit->MaxLength = max_length;
    edit->Css = "form-control";
    edit->AutoEditable = false;
    edit->SubmitOnAsyncEvent = true;
    edit->SetStylesOff();
    edit->TabOrder = tab++;
    textos_.push_back(edit);
    return edit;
  };
  // Lookups are not added to textos_, so ConfereDigitados never checks them.
  auto lista = [&](const char* name, const char* field, db::TDataSource& list, const char* key,
                   const char* shown, const char* none) {
    auto* combo = new web::TIWDBLookupComboBox(this, name);
    combo->DataSource = paciente;
    combo->DataField = field;
    combo->ListSource = pages::Bind(list);
    combo->KeyField = key;
    combo->ListField = shown;
    combo->NoSelectionText = none;
    combo->DisableWhenEmpty = true;
    combo->Css = "form-control";
    combo->AutoEditable = false;
    combo->SetStylesOff();
    combo->TabOrder = tab++;
    return combo;
  };

  ednome = texto("ednome", "NOME", 50, "Nome");
  edprontuario = texto("edprontuario", "PRONTUARIO", 30, "Prontuário");
  eddatanasc = texto("eddatanasc", "DATANASC", 30, "Data de nascimento");
  eddatanasc->ScriptEvents.HookEvent("onKeyPress", "mascaraData(this)");
  // Leaving the date box runs eddatanascAsyncExit. It refreshes the age label and shows a refused
  // date at once, rather than only at save.
  eddatanasc->OnAsyncExit = [this](web::TObject* Sender, web::TStringList* EventParams) {
    eddatanascAsyncExit(Sender, EventParams);
  };
  edendereco = texto("edendereco", "ENDERECO", 70, "Endereço");
  edbairro = texto("edbairro", "BAIRRO", 30, "Bairro");
  edcidade = lista("edcidade", "CODCIDADE", s.DsCidades, "CODCIDADE", "NOME", "Informe a Cidade");
  edcep = texto("edcep", "CEP", 8, "CEP");
  edfone = texto("edfone", "FONE", 20, "Telefone");
  edcelular = texto("edcelular", "CELULAR", 30, "Celular");
  edemail = texto("edemail", "EMAIL", 50, "E-mail");
  edprofissao = texto("edprofissao", "PROFISSAO", 40, "Profissão");
  ednatural = texto("ednatural", "NATURALIDADE", 70, "Naturalidade");
  edlocaltrab = texto("edlocaltrab", "LOCALDETRABALHO", 40, "Local de trabalho");
  edpai = texto("edpai", "PAI", 70, "Pai");
  edmae = texto("edmae", "MAE", 70, "Mãe");
  edconjuge = texto("edconjuge", "CONJUGE", 70, "Cônjuge");
  edacompanhante = texto("edacompanhante", "ACOMPANHANTE", 50, "Acompanhante");
  edindicado = texto("edindicado", "INDICADOPOR", 50, "Indicado por");
  edconvenio = lista("edconvenio", "CODCONVENIO", s.DsConvenios, "CODCONVENIO", "DESCRICAO",
                     "Informe o Convenio");
  // Sex offers only F or M; the no-selection text shows until one is chosen.
  edsexo = new web::TIWDBComboBox(this, "edsexo");
  edsexo->DataSource = paciente;
  edsexo->DataField = "SEXO";
  edsexo->Items.Add("F");
  edsexo->Items.Add("M");
  edsexo->NoSelectionText = "Escolha";
  edsexo->Css = "form-control";
  edsexo->AutoEditable = false;
  edsexo->SetStylesOff();
  edsexo->TabOrder = tab++;

  LBEMP = pages::NewClinicNameLabel(this, "LBEMP", s);

  LBIDADE = new web::TIWDBLabel(this, "LBIDADE");
  LBIDADE->DataSource = paciente;
  LBIDADE->DataField = "IDADE";
  LBIDADE->SetStylesOff();

  BTNVOLTAR = new web::TIWButton(this, "BTNVOLTAR");
  BTNVOLTAR->TabOrder = tab++;
  BTNVOLTAR->OnClick = [this](web::TObject* Sender) { BTNVOLTARClick(Sender); };

  EDCOD = new web::TIWEdit(this, "EDCOD");
  EDCOD->Text = "cod";
  EDCOD->TabOrder = tab++;

  btnsalvar = new web::TIWButton(this, "btnsalvar");
  btnsalvar->Caption = "salvar";
  btnsalvar->TabOrder = tab++;
  btnsalvar->OnClick = [this](web::TObject* Sender) { btnsalvarClick(Sender); };

  // {%HISTORICO%}: the rows of the patient's appointments (TBHISTORICO).
  IWTemplateProcessorHTML1->OnUnknownTag = [this](const std::string& AName, std::string& VValue) {
    // Only the HISTORICO tag is answered. The comparison uppercases ASCII, so {%historico%}
    // matches too.
    if (rtl::UpperAscii(AName) != "HISTORICO") return;
    TIWUserSession& session = *UserSession();
    // The tag stays empty when the query is closed or the record has no code yet, as with a new
    // patient.
    db::TField& cod = session.QPaciente.FieldByName("CODPACIENTE");
    if (!session.QPaciente.Active() || cod.IsNull()) return;
    // QPesquisa is the session's scratch query; HistoryRows replaces whatever statement it held.
    VValue = registry::HistoryRows(session.QPesquisa, cod.AsInteger());
  };

  btncancelar = new web::TIWButton(this, "btncancelar");
  btncancelar->Caption = "cancelar";
  btncancelar->TabOrder = tab++;
  btncancelar->OnClick = [this](web::TObject* Sender) { btncancelarClick(Sender); };

  BTNCADCIDADE = new web::TIWButton(this, "BTNCADCIDADE");
  BTNCADCIDADE->Caption = "CIDADE";
  BTNCADCIDADE->TabOrder = tab++;
  BTNCADCIDADE->OnAsyncClick = [this](web::TObject* Sender, web::TStringList* EventParams) {
    BTNCADCIDADEAsyncClick(Sender, EventParams);
  };

  BTNCADCONVENIO = new web::TIWButton(this, "BTNCADCONVENIO");
  BTNCADCONVENIO->Caption = "CONVE";
  BTNCADCONVENIO->TabOrder = tab++;
  BTNCADCONVENIO->OnAsyncClick = [this](web::TObject* Sender, web::TStringList* EventParams) {
    BTNCADCONVENIOAsyncClick(Sender, EventParams);
  };

  // EDTEMPDESC is named as the target field of the city and plan prompts, and DescricaoDigitada
  // reads the typed name from it.
  EDTEMPDESC = new web::TIWEdit(this, "EDTEMPDESC");
  EDTEMPDESC->Text = "EDTEMPDESC";
  EDTEMPDESC->SubmitOnAsyncEvent = true;
  EDTEMPDESC->TabOrder = tab++;

  BTNSALVACONV = new web::TIWButton(this, "BTNSALVACONV");
  BTNSALVACONV->TabOrder = tab++;
  BTNSALVACONV->OnAsyncClick = [this](web::TObject* Sender, web::TStringList* EventParams) {
    BTNSALVACONVAsyncClick(Sender, EventParams);
  };

  // EDCONFIRMAIGUAL is read by btnsalvarClick as the confirmation of a same-patient warning.
  // BTNABREIGUAL opens the warned patient instead.
  EDCONFIRMAIGUAL = new web::TIWEdit(this, "EDCONFIRMAIGUAL");
  EDCONFIRMAIGUAL->TabOrder = tab++;
  BTNABREIGUAL = new web::TIWButton(this, "BTNABREIGUAL");
  BTNABREIGUAL->TabOrder = tab++;
  BTNABREIGUAL->OnClick = [this](web::TObject* Sender) { BTNABREIGUALClick(Sender); };

  BTNSALVACID = new web::TIWButton(this, "BTNSALVACID");
  BTNSALVACID->TabOrder = tab++;
  BTNSALVACID->OnAsyncClick = [this](web::TObject* Sender, web::TStringList* EventParams) {
    BTNSALVACIDAsyncClick(Sender, EventParams);
  };
}

// Throws for the first edit, in creation order, whose text its field refused, adding a request to
// fix it. When every text was accepted it returns quietly.
void Tfcadpaciente::ConfereDigitados() const {
  for (const TKeptTextDBEdit* edit : textos_) {
    if (edit->Refused())
      throw pages::Refusal(edit->Refusal() + " Corrija o campo antes de salvar.");
  }
}

void Tfcadpaciente::btnsalvarClick(web::TObject* /*Sender*/) {
  // A refused text would be lost by saving the rest: nothing is stored until
  // every input holds what its field accepts.
  try {
    ConfereDigitados();
  } catch (const pages::Refusal& e) {
    // The alert runs when the page loads again. The dataset is left as it is, so the typed texts
    // stay visible.
    AddToInitProc(pages::RefusalScript(e.what()));
    return;
  }
  TIWUserSession& s = *UserSession();
  db::TIBQuery& q = s.QPaciente;
  // Only a record in insert or edit state is checked and posted. Otherwise a record posted earlier
  // but not yet applied is retried.
  if (q.State() == db::dsEdit || q.State() == db::dsInsert) {
    try {
      pages::ConferePaciente(q);  // no blank name, no implausible birth date
    } catch (const pages::Refusal& e) {
      AddToInitProc(pages::RefusalScript(e.what()));
      return;
    }
    // A patient with the same name and birth date is warned about; the
    // confirmation counts for this save only.
    const bool confirmado = EDCONFIRMAIGUAL->Text == "1";
    EDCONFIRMAIGUAL->Text.clear();
    db::TField& nasc = q.FieldByName("DATANASC");
    // With no birth date, no duplicate search is made. The record's own code, or 0 while it has
    // none, is passed along with the name and date.
    if (!confirmado && !nasc.IsNull()) {
      db::TField& cod = q.FieldByName("CODPACIENTE");
      const auto igual =
          pages::ProcuraPacienteIgual(s.QPesquisa, q.FieldByName("NOME").AsString(),
                                         nasc.AsDateTime(), cod.IsNull() ? 0 : cod.AsInteger());
      if (igual) {
        // The found code is kept on the page, so BTNABREIGUAL opens exactly the patient this
        // warning named.
        igual_ = igual->codigo;
        AddToInitProc(
            pages::AvisoPacienteIgualScript(*igual, "EDCONFIRMAIGUAL", "BTNSALVAR",
                                               "document.getElementById('BTNABREIGUAL').click();"));
        // Returning leaves the record unposted in insert or edit state, so the next save can post
        // it.
        return;
      }
    }
    q.Post();  // the session's after-post handling applies it
  } else if (q.UpdatesPending()) {
    q.ApplyUpdates();  // a save that failed to apply before: try again
  }
  // Also reached when the dataset was browsing with nothing pending; the commit then has nothing
  // from this record to write.
  CommitStep(s.TsPadrao);
  // AoSalvar, when set, receives the stored name before the page is released.
  if (AoSalvar) AoSalvar(q.FieldByName("NOME").AsString());
  Release();
}

void Tfcadpaciente::BTNABREIGUALClick(web::TObject* /*Sender*/) {
  // The code is the one this page's warning named, never one from the browser.
  if (igual_ == 0) return;
  TIWUserSession& s = *UserSession();
  // Any unsaved typing in the current record is cancelled before the query is reopened on the
  // warned patient. Edit then leaves that patient ready to change.
  s.QPaciente.Cancel();
  s.QPaciente.Close();
  s.QPaciente.ParamByName("CODPACIENTE").SetAsInteger(igual_);
  s.QPaciente.Open();
  s.QPaciente.Edit();
  // Reset so that a second click does nothing until a new warning sets a code.
  igual_ = 0;
}

void Tfcadpaciente::btncancelarClick(web::TObject* /*Sender*/) {
  // Cancel discards the unposted changes, unlike BTNVOLTAR, which keeps them.
  UserSession()->QPaciente.Cancel();
  Release();
}

// The typed values stay in the session's patient record, unsaved.
void Tfcadpaciente::BTNVOLTARClick(web::TObject* /*Sender*/) {
  Release();
}

void Tfcadpaciente::eddatanascAsyncExit(web::TObject* /*Sender*/,
                                        web::TStringList* /*EventParams*/) {
  // The age was recomputed when the date reached its field.
  WebApplication()->CallBackResponse()->AddJavaScriptToExecute("   AddChangedControl('LBIDADE');");
  // A refused date gets its alert in the same callback, before the user reaches the save button.
  if (eddatanasc->Refused()) {
    WebApplication()->CallBackResponse()->AddJavaScriptToExecute(
        pages::RefusalScript(eddatanasc->Refusal()));
  }
}

void Tfcadpaciente::BTNCADCIDADEAsyncClick(web::TObject* /*Sender*/,
                                           web::TStringList* /*EventParams*/) {
  // The prompt is given EDTEMPDESC and BTNSALVACID by name. The city's save handler then reads the
  // typed text from EDTEMPDESC.
  WebApplication()->CallBackResponse()->AddJavaScriptToExecute(
      SweetAlerts::swalPrompt("Cadastrar Cidade", "Digite a Descrição", "EDTEMPDESC", "", "Salvar",
                              "Cancelar", "BTNSALVACID"));
}

void Tfcadpaciente::BTNCADCONVENIOAsyncClick(web::TObject* /*Sender*/,
                                             web::TStringList* /*EventParams*/) {
  WebApplication()->CallBackResponse()->AddJavaScriptToExecute(
      SweetAlerts::swalPrompt("Cadastrar Convenio", "Digite a Descrição", "EDTEMPDESC", "",
                              "Salvar", "Cancelar", "BTNSALVACONV"));
}

// Trims EDTEMPDESC and checks its length against `largura`, counted in UTF-8 characters, not
// bytes: "São Paulo" counts 9 although it has 10 bytes. On a refusal, the alert is queued on the
// callback and nullopt is returned, so callers just return.
std::optional<std::string> Tfcadpaciente::DescricaoDigitada(const std::string& oque, int largura) {
  const std::string texto = rtl::Trim(EDTEMPDESC->Text);
  std::string recusa;
  const std::size_t tamanho = rtl::Utf8Length(texto);
  if (texto.empty()) {
    recusa = "Digite o nome " + oque + ".";
  } else if (tamanho > static_cast<std::size_t>(largura)) {
    recusa = "O nome " + oque + " pode ter no máximo " + std::to_string(largura) +
             " caracteres; o digitado tem " + std::to_string(tamanho) + ".";
  }
  if (recusa.empty()) return texto;
  WebApplication()->CallBackResponse()->AddJavaScriptToExecute(pages::RefusalScript(recusa));
  return std::nullopt;
}

void Tfcadpaciente::BTNSALVACONVAsyncClick(web::TObject* /*Sender*/,
                                           web::TStringList* /*EventParams*/) {
  // Plan names may have at most 30 characters; city names, below, may have 40.
  const auto digitada = DescricaoDigitada("do convênio", 30);
  if (!digitada) return;
  const std::string& descricao = *digitada;
  TIWUserSession& s = *UserSession();
  db::TIBQuery& q = s.QConvenios;
  // A plan already registered under the same name (case and accents aside)
  // is chosen instead of being stored twice.
  if (const auto existente =
          registry::ProcuraNomeCadastrado(s.QPesquisa, registry::Cadastro::kConvenio, descricao)) {
    // Sets the record's plan to the existing code and marks EDCONVENIO as changed, so the combo
    // shows the choice.
    EscolheNaFicha(edconvenio, "CODCONVENIO", existente->codigo,
                   "   AddChangedControl('EDCONVENIO');");
    WebApplication()->CallBackResponse()->AddJavaScriptToExecute(SweetAlerts::swalMessage(
        "", registry::NomeJaCadastrado(registry::Cadastro::kConvenio, *existente), "info"));
    return;
  }
  q.Append();  // the key comes from the plans' generator
  try {
    q.FieldByName("DESCRICAO").SetAsString(descricao);
    q.Post();  // the session's after-post handling applies it
  } catch (...) {
    DesfazInclusao(q);  // nothing half stored
    throw;
  }
  // Commits TsCadSimples, not the TsPadrao that btnsalvarClick commits for the patient.
  CommitStep(s.TsCadSimples);
  // The code is read after Post, once the plans' generator has filled it.
  EscolheNaFicha(edconvenio, "CODCONVENIO", q.FieldByName("CODCONVENIO").AsInteger(),
                 "   AddChangedControl('EDCONVENIO');");
}

// Repaints the combo so its list can show a new entry, puts the patient record in edit state and
// sets the chosen code. It then queues the script that marks the control as changed.
void Tfcadpaciente::EscolheNaFicha(web::TIWControl* lista, const char* campo, int codigo,
                                   const char* script) {
  TIWUserSession& s = *UserSession();
  lista->RepaintControl();
  s.DsPaciente.Edit();
  s.QPaciente.FieldByName(campo).SetAsInteger(codigo);
  WebApplication()->CallBackResponse()->AddJavaScriptToExecute(script);
}

void Tfcadpaciente::BTNSALVACIDAsyncClick(web::TObject* /*Sender*/,
                                          web::TStringList* /*EventParams*/) {
  const auto digitado = DescricaoDigitada("da cidade", 40);
  if (!digitado) return;
  const std::string& nome = *digitado;
  TIWUserSession& s = *UserSession();
  db::TIBQuery& cidades = s.QCidades;
  // Opened before anything else, because the append below needs an active dataset.
  cidades.Open();

  // A city already registered under the same name (case and accents aside)
  // is chosen instead of being stored twice.
  int codigo = 0;
  const auto existente =
      registry::ProcuraNomeCadastrado(s.QPesquisa, registry::Cadastro::kCidade, nome);
  const bool existe = existente.has_value();
  if (existe) codigo = existente->codigo;

  if (!existe) {
    // The state of the clinic's own city; none when the clinic has no city.
    db::TIBQuery& p = s.QPesquisa;
    bool tem_uf = false;
    int coduf = 0;
    db::TField& cidadeEmpresa = s.QEmpresa.FieldByName("CODCIDADE");
    // When the clinic record is closed or has no city, CODUF stays unset on the new city.
    if (s.QEmpresa.Active() && !cidadeEmpresa.IsNull()) {
      p.Close();
      p.SQL.Clear();
      p.SQL.Add("SELECT CODUF FROM CIDADES WHERE CODCIDADE=:CODCIDADE");
      p.ParamByName("CODCIDADE").SetAsInteger(cidadeEmpresa.AsInteger());
      p.Open();
      if (!p.IsEmpty() && !p.FieldByName("CODUF").IsNull()) {
        coduf = p.FieldByName("CODUF").AsInteger();
        tem_uf = true;
      }
    }

    cidades.Append();
    try {
      db::TField& chave = cidades.FieldByName("CODCIDADE");
      // A key may already be filled on append; only a null key is taken from the generator.
      if (chave.IsNull()) {
        // The city list has no generator of its own: the key comes from
        // the cities' generator of the clinic's schema.
        p.Close();
        p.SQL.Clear();
        // GEN_ID with step 1 advances the generator and returns its new value. RDB$DATABASE has
        // exactly one row, so exactly one value comes back.
        p.SQL.Add("SELECT GEN_ID(GEN_CIDADES_ID, 1) AS CODIGO FROM RDB$DATABASE");
        p.Open();
        chave.SetAsInteger(p.FieldByName("CODIGO").AsInteger());
      }
      if (tem_uf) cidades.FieldByName("CODUF").SetAsInteger(coduf);
      cidades.FieldByName("NOME").SetAsString(nome);
      // The code is read before Post, from the key just set, so it can be chosen in the patient
      // record below.
      codigo = chave.AsInteger();
      cidades.Post();
      // Cached updates are applied right away, so the commit below writes the new city.
      if (cidades.UpdatesPending()) cidades.ApplyUpdates();
    } catch (...) {
      // On any failure the appended city is undone and the error propagates, with no commit.
      DesfazInclusao(cidades);
      throw;
    }
    CommitStep(s.TsCadSimples);
  }

  // Runs for both an existing and a new city. The info message follows only for an existing one.
  EscolheNaFicha(edcidade, "CODCIDADE", codigo, "   AddChangedControl('EDCIDADE');");
  if (existe) {
    WebApplication()->CallBackResponse()->AddJavaScriptToExecute(SweetAlerts::swalMessage(
        "", registry::NomeJaCadastrado(registry::Cadastro::kCidade, *existente), "info"));
  }
}
