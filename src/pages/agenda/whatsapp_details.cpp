/*
 * Builds the reply script that sets or disables an appointment's WhatsApp confirmation link, and
 * wires the agenda page's button that sends it. The button handler turns EDCOD into a number
 * first, and only a parsed code reaches WhatsAppScript, which reads the slot's links through the
 * session.
 */
#include "pages/agenda/whatsapp_details.h"

#include "pages/agenda/uprincipal.h"
#include "pages/common/user_session.h"
#include "pages/common/whatsapp_links.h"
#include "rtl/strings.h"
#include "web/common/escape.h"

namespace agenda {

std::string WhatsAppScript(TIWUserSession& session, int slot) {
  const auto links = pages::SlotWhatsAppLinks(session, slot);
  pages::WhatsAppLink link;
  // With no links, the default-constructed link is sent with only its reason set.
  if (links.empty())
    link.reason = "Este horário não tem paciente.";
  else
    link = links.begin()->second;
  return "clinicaWhatsApp(\"" + web::JsEscape(link.href) + "\", \"" + web::JsEscape(link.reason) +
         "\");";
}

}  // namespace agenda

void Tfprincipal::CriaLinkWhatsApp() {
  BTNLINKWHATSAPP = new web::TIWButton(this, "BTNLINKWHATSAPP");
  BTNLINKWHATSAPP->OnAsyncClick = [this](web::TObject* Sender, web::TStringList* EventParams) {
    BTNLINKWHATSAPPAsyncClick(Sender, EventParams);
  };
}

void Tfprincipal::BTNLINKWHATSAPPAsyncClick(web::TObject* /*Sender*/,
                                            web::TStringList* /*EventParams*/) {
  int cod = 0;
  // Empty or non-numeric EDCOD means no appointment is open, so the reply carries only a reason
  // and the database is never read.
  if (!rtl::TryStrToInt(EDCOD->Text, cod)) {
    AddReplyScript("clinicaWhatsApp(\"\", \"Abra uma consulta do calendário.\");");
    return;
  }
  AddReplyScript(agenda::WhatsAppScript(*UserSession(), cod));
}
