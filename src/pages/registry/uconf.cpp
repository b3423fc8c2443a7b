/*
 * Builds the settings page: three inputs bound to the session's settings data source, and two
 * buttons. Both buttons first run ConfereDigitados, and any refusal becomes a script shown on the
 * page instead of an error. BTNVOLTAR then only releases the page, leaving the typed values in
 * Qconf. BTNSALVAR also requires both hours, with the start before the end, then posts, applies
 * and commits the row through TsPadrao.
 */
#include "pages/registry/uconf.h"

#include "pages/common/bind.h"
#include "pages/common/user_session.h"
#include "pages/common/working_days.h"
#include "web/common/escape.h"
#include "pages/common/refusal.h"
#include "rtl/error.h"
#include "pages/common/clinic_name.h"

Tfconf::Tfconf(web::TIWApplication* AOwner) : web::TIWAppForm(AOwner) {
  TIWUserSession& s = *UserSession();
  web::DataBindingPtr conf = pages::Bind(s.Dsconf);

  LBEMP = pages::NewClinicNameLabel(this, "LBEMP", s);

  BTNVOLTAR = new web::TIWButton(this, "BTNVOLTAR");
  BTNVOLTAR->TabOrder = 0;
  BTNVOLTAR->OnClick = [this](web::TObject* Sender) { BTNVOLTARClick(Sender); };

  // All three inputs are built the same way and bound to the settings record; only the name,
  // field, caption and tab order differ.
  auto hora = [&](const char* name, const char* field, const char* caption, int tab) {
    auto* edit = new TKeptTextDBEdit(this, name, caption);
    edit->DataSource = conf;
    edit->DataField = field;
    edit->Css = "form-control";
    edit->AutoEditable = false;
    edit->SetStylesOff();
    edit->TabOrder = tab;
    return edit;
  };
  edhorai = hora("edhorai", "HORAINICIAL", "Hora inicial", 1);
  edhoraf = hora("edhoraf", "HORAFINAL", "Hora final", 2);
  // The working days, written by the page's day boxes (js/conf_dias.js).
  EDDIAS = hora("EDDIAS", "DIASATENDIMENTO", "Dias de atendimento", 3);

  BTNSALVAR = new web::TIWButton(this, "BTNSALVAR");
  BTNSALVAR->TabOrder = 4;
  BTNSALVAR->OnClick = [this](web::TObject* Sender) { BTNSALVARClick(Sender); };
}

// The typed hours are already in the session's settings record (in edit
// state, not stored): the calendar of this session uses them from now on.
void Tfconf::BTNVOLTARClick(web::TObject* /*Sender*/) {
  try {
    ConfereDigitados();
  } catch (const pages::Refusal& e) {
    AddToInitProc(pages::RefusalScript(e.what()));
    return;
  }
  Release();
}

void Tfconf::ConfereDigitados() const {
  // The inputs are checked in tab order, so the message names the first refused one. The day set
  // is checked only when Qconf is open and its DIASATENDIMENTO field is not null, so a null day
  // set passes here.
  for (const TKeptTextDBEdit* edit : {edhorai, edhoraf, EDDIAS}) {
    if (edit->Refused()) throw pages::Refusal(edit->Refusal());
  }
  db::TIBQuery& q = UserSession()->Qconf;
  db::TField* dias = q.Active() ? q.FindField("DIASATENDIMENTO") : nullptr;
  if (dias && !dias->IsNull() && !pages::IsWorkingDays(dias->AsString()))
    throw pages::Refusal(pages::kNoWorkingDay);
}

// Stores the hours in CONFIGURACOES, so new sessions start with them too.
void Tfconf::BTNSALVARClick(web::TObject* /*Sender*/) {
  TIWUserSession& s = *UserSession();
  db::TIBQuery& q = s.Qconf;
  try {
    ConfereDigitados();
    db::TField& inicio = q.FieldByName("HORAINICIAL");
    db::TField& fim = q.FieldByName("HORAFINAL");
    if (!q.Active() || inicio.IsNull() || fim.IsNull()) {
      throw pages::Refusal("Informe a hora inicial e a hora final antes de salvar.");
    }
    // Whole date-time values are compared: 08:00 against 18:00 passes, while 18:00 against 08:00,
    // or two equal hours, is refused with both hours quoted.
    if (inicio.AsDateTime() >= fim.AsDateTime()) {
      throw pages::Refusal("A hora inicial (" + inicio.AsString() +
                              ") deve ser anterior à hora final (" + fim.AsString() + ").");
    }
  } catch (const pages::Refusal& e) {
    AddToInitProc(pages::RefusalScript(e.what()));
    return;
  }
  // Post moves the typed values into Qconf's cache, and ApplyUpdates writes them. CommitRetaining
  // then makes them durable while keeping TsPadrao's transaction open for the session's other
  // queries.
  if (q.State() == db::dsEdit || q.State() == db::dsInsert) q.Post();
  if (q.UpdatesPending()) q.ApplyUpdates();  // nothing in the session applies Qconf by itself
  s.TsPadrao.EnsureActive();
  s.TsPadrao.CommitRetaining();
  // Only the message text is escaped; the title is a fixed literal.
  AddToInitProc("swal(\"Horários salvos\", \"" +
                web::JsEscape("Os novos horários e dias de atendimento valem também para as "
                              "próximas sessões.") +
                "\", \"success\");");
}
