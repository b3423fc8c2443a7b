// The list pages' first controls (see list_page_head.h).
#include "pages/registry/list_page_head.h"

#include "pages/common/clinic_name.h"

namespace registry {

ListPageHead NewListPageHead(web::TIWAppForm* page, TIWUserSession& session) {
  ListPageHead head{};
  head.LBEMP = pages::NewClinicNameLabel(page, "LBEMP", session);

  head.lbtitulo = new web::TIWLabel(page, "lbtitulo");
  head.lbtitulo->Caption = "lbtitulo";
  head.lbtitulo->SetStylesOff();

  head.EDPESQUISA = new web::TIWEdit(page, "EDPESQUISA");
  head.EDPESQUISA->Css = "form-control";
  head.EDPESQUISA->SetStylesOff();
  head.EDPESQUISA->ScriptEvents.Add(
      "onKeyUp", {"if (event.keyCode == 13)", "{", "   BTNPESQ.click();", "} ", "return true;"});
  return head;
}

}  // namespace registry
