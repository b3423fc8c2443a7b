// The agenda page's controls and settings, its creation and show handlers,
// the memo's tag hook and the patient query PesqPac.
#include "pages/agenda/uprincipal.h"


#include "pages/common/bind.h"
#include "pages/common/user_session.h"
#include "pages/agenda/agenda_scripts.h"
#include "pages/agenda/calendar_place.h"
#include "rtl/strings.h"
#include "pages/common/clinic_name.h"

namespace {

// A button that only scripts and the template's own buttons click.
web::TIWButton* Button(Tfprincipal* page, const char* name) {
  return new web::TIWButton(page, name);
}

// An edit that travels with the next asynchronous event; its placeholder text
// is `text` until the page or the browser writes it.
web::TIWEdit* Edit(Tfprincipal* page, const char* name, const char* text) {
  auto* edit = new web::TIWEdit(page, name);
  edit->Text = text;
  edit->SubmitOnAsyncEvent = true;
  return edit;
}

// A look-up of the booking dialog: the appointment's `field`, chosen among
// the DESCRICAO of the rows of `list` (keyed by the same column).
web::TIWDBLookupComboBox* BookingLookup(Tfprincipal* page, const char* name, TIWUserSession& s,
                                        db::TDataSource& list, const char* field,
                                        bool disable_when_empty) {
  auto* combo = new web::TIWDBLookupComboBox(page, name);
  combo->DataSource = pages::Bind(s.DsHoraAgenda);
  combo->DataField = field;
  combo->ListSource = pages::Bind(list);
  combo->KeyField = field;
  combo->ListField = "DESCRICAO";
  combo->DisableWhenEmpty = disable_when_empty;
  combo->NoSelectionText = "-- No Selection --";
  combo->AutoEditable = false;
  combo->Css = "form-control";
  combo->SetStylesOff();
  return combo;
}

// A label that shows the search prompt until a search fills it (as HTML).
web::TIWLabel* SearchLabel(Tfprincipal* page, const char* name) {
  auto* label = new web::TIWLabel(page, name);
  label->Caption = agenda::kSearchPrompt;
  label->RawText = true;
  label->SetStylesOff();
  return label;
}

// The control's event runs the page's `handler`.
web::TIWAsyncEvent Async(Tfprincipal* page,
                         void (Tfprincipal::*handler)(web::TObject*, web::TStringList*)) {
  return [page, handler](web::TObject* Sender, web::TStringList* EventParams) {
    (page->*handler)(Sender, EventParams);
  };
}
web::TNotifyEvent Click(Tfprincipal* page, void (Tfprincipal::*handler)(web::TObject*)) {
  return [page, handler](web::TObject* Sender) { (page->*handler)(Sender); };
}

}  // namespace

Tfprincipal::Tfprincipal(web::TIWApplication* AOwner) : web::TIWAppForm(AOwner) {
  TIWUserSession& s = *UserSession();
  CriaCabecalho(s);
  CriaCalendario();
  CriaPesquisaPaciente(s);
  CriaMarcacao(s);
  CriaPesquisaMedico();
  CriaDetalhes();
  CriaImpressao();
  CriaNovoPaciente();
  CriaLinkWhatsApp();
  CriaAgendaAoVivo();
}

void Tfprincipal::CriaCabecalho(TIWUserSession& s) {
  lbemp = pages::NewClinicNameLabel(this, "lbemp", s);
  BTNAGENDA = Button(this, "BTNAGENDA");
  BTNAGENDA->OnClick = Click(this, &Tfprincipal::BTNAGENDAClick);
  BTNpacientes = Button(this, "BTNpacientes");
  BTNpacientes->OnClick = Click(this, &Tfprincipal::BTNpacientesClick);
  BTNCONF = Button(this, "BTNCONF");
  BTNCONF->OnClick = Click(this, &Tfprincipal::BTNCONFClick);
  btnmedicos = Button(this, "btnmedicos");
  btnmedicos->OnClick = Click(this, &Tfprincipal::btnmedicosClick);
  LKPACI = new web::TIWLink(this, "LKPACI");
  LKPACI->Caption = "Pesquisar e cadastrar pacientes";
  LKPACI->OnClick = Click(this, &Tfprincipal::BTNpacientesClick);
  LKPACI->DoSubmitValidation = false;
  LKPACI->Underline = true;
}

void Tfprincipal::CriaCalendario() {
  BTNABREAG = Button(this, "BTNABREAG");
  BTNABREAG->OnClick = Click(this, &Tfprincipal::BTNABREAGClick);
  EDCODMEDAG = Edit(this, "EDCODMEDAG", "EDCODMEDAG");
  // The time chosen in the calendar, shown by the search dialog.
  dataag = Edit(this, "dataag", "dataag");
  dataag->Css = "form-control";
  dataag->SetStylesOff();
  horaag = Edit(this, "horaag", "dataag");
  horaag->Css = "form-control";
  horaag->SetStylesOff();
}

void Tfprincipal::CriaPesquisaPaciente(TIWUserSession& s) {
  QPesqPac.SetDatabase(&s.Db);
  QPesqPac.SetTransaction(&s.TsPadrao);
  QPesqPac.CachedUpdates = false;
  QPesqPac.ParamCheck = true;

  btnjanpac = Button(this, "btnjanpac");
  btnjanpac->OnAsyncClick = Async(this, &Tfprincipal::btnjanpacAsyncClick);
  edpesqpac = Edit(this, "edpesqpac", "");
  edpesqpac->Css = "form-control";
  edpesqpac->InputName = "Pesquisar paciente";
  edpesqpac->ScriptEvents.Add("onKeyDown", {"if (event.keyCode == 13)", "{",
                                            "   BTNPESQPAC.click();", "} ", "return true;"});
  btnpesqpac = Button(this, "btnpesqpac");
  btnpesqpac->OnAsyncClick = Async(this, &Tfprincipal::btnpesqpacAsyncClick);
  LBPESQPAC = SearchLabel(this, "LBPESQPAC");

  GRIDPESQPAC = new web::TIWDBGrid(this, "GRIDPESQPAC");
  GRIDPESQPAC->DataSource = pages::Bind(DsPesqPac);
  GRIDPESQPAC->Css = "table-responsive";
  GRIDPESQPAC->RowLimit = 7;
  GRIDPESQPAC->ShowTitles = true;
  GRIDPESQPAC->BorderSize = 1;
  GRIDPESQPAC->CellPadding = 0;
  GRIDPESQPAC->CellSpacing = 0;
  GRIDPESQPAC->SetStylesOff();
  GRIDPESQPAC->AddColumn("CODPACIENTE", "Código", 90);
  GRIDPESQPAC->AddColumn("NOME", "Nome");
  GRIDPESQPAC->AddColumn("DATANASC", "Data Nasc.", 110);
  btnant = Button(this, "btnant");
  btnant->OnAsyncClick = Async(this, &Tfprincipal::btnantAsyncClick);
  btnprox = Button(this, "btnprox");
  btnprox->OnAsyncClick = Async(this, &Tfprincipal::btnproxAsyncClick);

  EDCODPAC = Edit(this, "EDCODPAC", "EDCODPAC");
  EDCODPAC->SetStylesOff();
  btncadagenda = Button(this, "btncadagenda");
  btncadagenda->OnAsyncClick = Async(this, &Tfprincipal::btncadagendaAsyncClick);
}

void Tfprincipal::CriaMarcacao(TIWUserSession& s) {
  // The dialog's title lines: the patient's name and the date and time,
  // drawn by the server when a refused save brings the dialog back (set by
  // btncadagenda).
  LBCADPACIENTE = new web::TIWLabel(this, "LBCADPACIENTE");
  LBCADPACIENTE->Caption.clear();
  LBCADPACIENTE->SetStylesOff();
  LBCADHORARIO = new web::TIWLabel(this, "LBCADHORARIO");
  LBCADHORARIO->Caption.clear();
  LBCADHORARIO->SetStylesOff();

  LKCONVENIO = BookingLookup(this, "LKCONVENIO", s, s.DsConvenios, "CODCONVENIO", false);
  LKTIPO = BookingLookup(this, "LKTIPO", s, s.DsTipo, "CODTIPOATENDIMENTO", true);

  EDVALOR = new web::TIWDBEdit(this, "EDVALOR");
  // "180,50" shown; "150", "R$ 150,00", "1.250,00" taken as typed.
  EDVALOR->DataSource = pages::BindMoney(s.DsHoraAgenda);
  EDVALOR->InputName = "Valor (R$)";
  EDVALOR->DataField = "VALOR";
  EDVALOR->Css = "form-control";
  EDVALOR->SubmitOnAsyncEvent = true;
  EDVALOR->AutoEditable = false;
  EDVALOR->PasswordPrompt = false;
  EDVALOR->SetStylesOff();
  EDVALOR->StyleRenderOptions.RenderZIndex = true;

  memoobs = new web::TIWDBMemo(this, "memoobs");
  memoobs->DataSource = pages::Bind(s.DsHoraAgenda);
  memoobs->DataField = "OBS";  // stored with the appointment
  memoobs->Css = "form-control";
  memoobs->InputName = "Observações";
  memoobs->SubmitOnAsyncEvent = true;
  memoobs->AutoEditable = false;
  memoobs->SetStylesOff();
  memoobs->OnHTMLTag = [this](web::TObject* ASender, web::TIWHTMLTag* ATag) {
    memoobsHTMLTag(ASender, ATag);
  };

  BTNSALVAAGENDA = Button(this, "BTNSALVAAGENDA");
  BTNSALVAAGENDA->OnClick = Click(this, &Tfprincipal::BTNSALVAAGENDAClick);
  // The overbooking's confirmation (booking_rules.h; a move uses it too)
  // and the closed day's.
  EDENCAIXE = Edit(this, "EDENCAIXE", "");
  EDENCAIXE->SetStylesOff();
  EDDIAFECHADO = Edit(this, "EDDIAFECHADO", "");
  EDDIAFECHADO->SetStylesOff();
}

void Tfprincipal::CriaPesquisaMedico() {
  btnpesqmedico = Button(this, "btnpesqmedico");
  btnpesqmedico->OnAsyncClick = Async(this, &Tfprincipal::btnpesqmedicoAsyncClick);
  LBTBLMED = SearchLabel(this, "LBTBLMED");
}

void Tfprincipal::CriaDetalhes() {
  EDCOD = Edit(this, "EDCOD", "EDCOD");
  BTNMOSTRAAG = Button(this, "BTNMOSTRAAG");
  BTNMOSTRAAG->OnAsyncClick = Async(this, &Tfprincipal::BTNMOSTRAAGAsyncClick);
  // The appointment's life: its note and state, the state buttons
  // (state_buttons.cpp) and "Remarcar" (appointment_move.cpp).
  AGOBS = new web::TIWLabel(this, "AGOBS");
  AGOBS->SetStylesOff();
  AGESTADO = new web::TIWLabel(this, "AGESTADO");
  AGESTADO->SetStylesOff();
  LBESTADOS = new web::TIWLabel(this, "LBESTADOS");
  LBESTADOS->SetStylesOff();
  EDESTADO = Edit(this, "EDESTADO", "");
  EDESTADO->SetStylesOff();
  BTNMUDAESTADO = Button(this, "BTNMUDAESTADO");
  BTNMUDAESTADO->OnAsyncClick = Async(this, &Tfprincipal::BTNMUDAESTADOAsyncClick);
  EDREMDATA = Edit(this, "EDREMDATA", "");
  EDREMDATA->SetStylesOff();
  EDREMHORA = Edit(this, "EDREMHORA", "");
  EDREMHORA->SetStylesOff();
  BTNMOVEAG = Button(this, "BTNMOVEAG");
  BTNMOVEAG->OnClick = Click(this, &Tfprincipal::BTNMOVEAGClick);
}

void Tfprincipal::CriaImpressao() {
  btnimprimir = Button(this, "btnimprimir");
  btnimprimir->OnAsyncClick = Async(this, &Tfprincipal::btnimprimirAsyncClick);
  btnenviaimpressao = Button(this, "btnenviaimpressao");
  btnenviaimpressao->OnAsyncClick = Async(this, &Tfprincipal::btnenviaimpressaoAsyncClick);
  IWModalWindow1 = new web::TIWModalWindow(this, "IWModalWindow1");
  IWModalWindow1->Title = "Imprimir";
  IWModalWindow1->WidthPercent = 70;
  IWModalWindow1->HeightPercent = 95;
  IWModalWindow1->CloseButtonVisible = true;
  IWModalWindow1->CloseOnEscKey = true;
  IWModalWindow1->Draggable = true;
}

Tfprincipal::~Tfprincipal() {
  // The grid is destroyed by the base class after QPesqPac and DsPesqPac are
  // gone: it must not keep pointing at them.
  GRIDPESQPAC->DataSource.reset();
}

void Tfprincipal::AddReplyScript(const std::string& script) {
  WebApplication()->CallBackResponse()->AddJavaScriptToExecute(script);
}

void Tfprincipal::IWAppFormCreate() {
  AddToInitProc("$(\"#MEMOOBS\").attr(\"style\",\"resize: none;\");");
  AddToInitProc("$(\"#MEMOOBS\").attr(\"rows\",\"5\");");
  // Every later full rendering (F5, Back, a second tab, a refused submit)
  // draws the same memo and the calendar of the doctor on screen again.
  OnRebuild = [this] {
    AddToInitProc("$(\"#MEMOOBS\").attr(\"style\",\"resize: none;\");");
    AddToInitProc("$(\"#MEMOOBS\").attr(\"rows\",\"5\");");
    IWAppFormShow();
  };
  PesqPac("WHERE CODPACIENTE IS NULL");
  // No doctor yet: an empty calendar; the show handler tells the user.
  AbrePrimeiroMedico();
}

void Tfprincipal::IWAppFormShow() {
  // Back from the day list's "+": that doctor, day and time, ready to book.
  TIWUserSession::HorarioPedido pedido = UserSession()->MarcarNoHorario;
  UserSession()->MarcarNoHorario = {};
  if (pedido.medico != 0) {
    EDCODMEDAG->Text = rtl::IntToStr(pedido.medico);
    AbreAgenda(EDCODMEDAG->Text);
    AddToInitProc(agenda::BookAtScript(pedido.dia, pedido.hora));
    return;
  }
  db::TIBQuery& medico = UserSession()->QMedAge;
  if (medico.Active() && !medico.IsEmpty()) {
    AbreAgenda(medico.FieldByName("CODMEDICO").AsString());
    return;
  }
  // The doctor last opened does not exist (or none was opened): the first
  // doctor of the database, or an empty calendar when there is none.
  if (!AbrePrimeiroMedico()) WebApplication()->ShowMessage(agenda::kNoDoctorMessage);
}

bool Tfprincipal::AbrePrimeiroMedico() {
  db::TIBQuery& q = UserSession()->QPesquisa;
  q.Close();
  q.SQL.Clear();
  q.SQL.Add("SELECT * FROM MEDICOS");
  q.Open();
  q.First();
  if (q.IsEmpty()) {
    EDCODMEDAG->Text.clear();
    AbreAgendaSemMedico();
    return false;
  }
  EDCODMEDAG->Text = q.FieldByName("CODMEDICO").AsString();
  AbreAgenda(EDCODMEDAG->Text);
  return true;
}

void Tfprincipal::memoobsHTMLTag(web::TObject* /*ASender*/, web::TIWHTMLTag* ATag) {
  ATag->Add("style=\"resize: none;\"");
  ATag->Add("rows=\"6\"");
  PendingBookingRendered();
}

void Tfprincipal::PesqPac(const std::string& Pesquisa) {
  QPesqPac.Close();
  QPesqPac.SQL.Clear();
  QPesqPac.SQL.Add("SELECT * FROM PACIENTES");
  QPesqPac.SQL.Add(Pesquisa);
  QPesqPac.SQL.Add("ORDER BY NOME");
  QPesqPac.Open();
}

void Tfprincipal::PesqPac(const std::string& Pesquisa, const std::string& Padrao) {
  QPesqPac.Close();
  QPesqPac.SQL.Clear();
  QPesqPac.SQL.Add("SELECT * FROM PACIENTES");
  QPesqPac.SQL.Add(Pesquisa);
  QPesqPac.SQL.Add("ORDER BY NOME");
  QPesqPac.ParamByName("PADRAO").SetAsString(Padrao);
  QPesqPac.Open();
}
