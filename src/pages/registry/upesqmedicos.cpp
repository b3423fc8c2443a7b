#include "pages/registry/upesqmedicos.h"

#include "pages/common/bind.h"
#include "pages/common/user_session.h"
#include "pages/registry/list_page_head.h"
#include "pages/registry/registry_rows.h"
#include "rtl/strings.h"

Tfpesqmedicos::Tfpesqmedicos(web::TIWApplication* AOwner) : web::TIWAppForm(AOwner) {
  TIWUserSession& s = *UserSession();

  // There is no BTNPESQ on this page: Enter sends nothing to the server, and
  // the template filters the rows in the browser.
  registry::NewListPageHead(this, s, LBEMP, lbtitulo, EDPESQUISA);

  BTNVOLTAR = new web::TIWButton(this, "BTNVOLTAR");
  BTNVOLTAR->OnClick = [this](web::TObject* Sender) { BTNVOLTARClick(Sender); };

  IWTemplateProcessorHTML1->OnUnknownTag = [this](const std::string& AName, std::string& VValue) {
    IWTemplateProcessorHTML1UnknownTag(AName, VValue);
  };
}

// Opened once per session: later visits show the rows read then.
void Tfpesqmedicos::IWAppFormCreate() {
  UserSession()->QMedicos.Open();
}

void Tfpesqmedicos::IWTemplateProcessorHTML1UnknownTag(const std::string& AName,
                                                       std::string& VValue) {
  if (rtl::UpperAscii(AName) != "GRIDPESQ") return;
  db::TIBQuery& q = UserSession()->QMedicos;
  if (!q.Active()) return;
  db::TField& cod = q.FieldByName("CODMEDICO");
  db::TField& nome = q.FieldByName("NOME");
  db::TField& fone = q.FieldByName("FONE");
  db::TField& valor = q.FieldByName("VALORCONSULTA");  // money: "180,50"
  for (q.First(); !q.Eof(); q.Next()) {
    VValue += registry::DoctorRow(cod.AsInteger(), nome.AsString(), fone.AsString(),
                                  valor.IsNull() ? "" : rtl::MoneyText(valor.AsScaled(2), 2));
  }
}

void Tfpesqmedicos::BTNVOLTARClick(web::TObject* /*Sender*/) {
  Release();
}
