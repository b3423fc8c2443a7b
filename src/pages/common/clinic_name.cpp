/*
 * Creates the clinic name label bound to the session's DsEmpresa. The label shows NOMEFANTAZIA of
 * whatever record that source is on.
 */
#include "pages/common/clinic_name.h"

#include "pages/common/bind.h"
#include "pages/common/user_session.h"

namespace pages {

web::TIWDBLabel* NewClinicNameLabel(web::TIWAppForm* page, const std::string& name,
                                    TIWUserSession& session) {
  auto* label = new web::TIWDBLabel(page, name);
  label->DataSource = pages::Bind(session.DsEmpresa);
  label->DataField = "NOMEFANTAZIA";
  label->SetStylesOff();
  return label;
}

}  // namespace pages
