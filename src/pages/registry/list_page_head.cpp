// The list pages' first controls (see list_page_head.h).
#include "pages/registry/list_page_head.h"

#include "pages/common/clinic_name.h"

namespace registry {

// Each reference parameter receives a new control owned by `page`, so the caller's fields of the
// same names end up pointing at them.
void NewListPageHead(web::TIWAppForm* page, TIWUserSession& session, web::TIWDBLabel*& LBEMP,
                     web::TIWLabel*& lbtitulo, web::TIWEdit*& EDPESQUISA) {
  LBEMP = pages::NewClinicNameLabel(page, "LBEMP", session);

  lbtitulo = new web::TIWLabel(page, "lbtitulo");
  lbtitulo->Caption = "lbtitulo";
  lbtitulo->SetStylesOff();

  EDPESQUISA = new web::TIWEdit(page, "EDPESQUISA");
  EDPESQUISA->Css = "form-control";
  EDPESQUISA->InputName = "Pesquisa";
  EDPESQUISA->SetStylesOff();
  // Key code 13 is Enter: only that key clicks BTNPESQ, and the handler returns true for every
  // key, so typing goes on as usual.
  EDPESQUISA->ScriptEvents.Add(
      "onKeyUp", {"if (event.keyCode == 13)", "{", "   BTNPESQ.click();", "} ", "return true;"});
}

}  // namespace registry
