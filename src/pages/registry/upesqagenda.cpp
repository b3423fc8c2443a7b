#include "pages/registry/upesqagenda.h"

#include "pages/common/bind.h"
#include "pages/common/whatsapp_links.h"
#include "pages/common/user_session.h"
#include "pages/registry/registry_rows.h"
#include "rtl/strings.h"
#include "pages/common/clinic_name.h"

void AbreAgendaDoDia(int CodMedico, rtl::TDateTime Dia) {
  TIWUserSession& s = *UserSession();
  s.Agendamento(CodMedico, Dia);
  // The slots follow QAgendamento through the master link while open;
  // reopening reads them as they stand now.
  s.QSpHoraAgendamento.Close();
  s.QSpHoraAgendamento.Open();
}

Tfpesqagenda::Tfpesqagenda(web::TIWApplication* AOwner) : web::TIWAppForm(AOwner) {
  TIWUserSession& s = *UserSession();

  LBEMP = pages::NewClinicNameLabel(this, "LBEMP", s);

  lbtitulo = new web::TIWLabel(this, "lbtitulo");
  lbtitulo->SetStylesOff();

  BTNVOLTAR = new web::TIWButton(this, "BTNVOLTAR");
  BTNVOLTAR->OnClick = [this](web::TObject* Sender) { BTNVOLTARClick(Sender); };

  CriaFolhaDoDia();

  IWTemplateProcessorHTML1->OnUnknownTag = [this](const std::string& AName, std::string& VValue) {
    IWTemplateProcessorHTML1UnknownTag(AName, VValue);
  };
}

// The title: "Agenda " + the day + " - " + the doctor's name.
void Tfpesqagenda::IWAppFormCreate() {
  TIWUserSession& s = *UserSession();
  db::TIBQuery& agenda = s.QAgendamento;
  db::TIBQuery& p = s.QPesquisa;
  p.Close();
  p.SQL.Clear();
  p.SQL.Add("SELECT * FROM MEDICOS WHERE CODMEDICO=:CODMEDICO");
  p.ParamByName("CODMEDICO").SetAsInteger(agenda.FieldByName("CODMEDICO").AsInteger());
  p.Open();
  const std::string medico = p.IsEmpty() ? std::string() : p.FieldByName("NOME").AsString();
  lbtitulo->Caption = registry::DayListTitle(agenda.FieldByName("DATA").AsString(), medico);
  PreencheFolhaDoDia(agenda.FieldByName("CODMEDICO").AsInteger(),
                     agenda.FieldByName("DATA").AsDateTime());
}

void Tfpesqagenda::IWTemplateProcessorHTML1UnknownTag(const std::string& AName,
                                                      std::string& VValue) {
  if (rtl::UpperAscii(AName) != "GRIDAGENDA") return;
  db::TIBQuery& q = UserSession()->QSpHoraAgendamento;
  if (!q.Active()) return;
  db::TField& hora = q.FieldByName("HORA");
  db::TField& cod = q.FieldByName("CODHORAAGENDAMENTO");
  db::TField& nome = q.FieldByName("NOME");
  db::TField& fone = q.FieldByName("FONE");
  db::TField& tipo = q.FieldByName("TIPO");
  db::TField& convenio = q.FieldByName("CONVENIO");
  // "Confirmar por WhatsApp" per booked row.
  const auto whatsapp = pages::DayWhatsAppLinks(
      *UserSession(), UserSession()->QAgendamento.FieldByName("CODAGENDAMENTO").AsInteger());
  for (q.First(); !q.Eof(); q.Next()) {
    if (hora.IsNull()) continue;  // a slot without time gives no row
    const auto link = whatsapp.find(cod.AsInteger());
    VValue += registry::DaySlotRow(
        rtl::FormatDateTime("hh:nn", hora.AsDateTime()), nome.AsString(), fone.AsString(),
        tipo.AsString(), convenio.AsString(), cod.AsInteger(),
        link == whatsapp.end() ? std::string() : pages::WhatsAppRowHtml(link->second));
  }
}

void Tfpesqagenda::BTNVOLTARClick(web::TObject* /*Sender*/) {
  Release();
}
