// The clinic's trade name label that every page shows: a data-bound label on
// the session's DsEmpresa, field NOMEFANTAZIA, laid out by the template.
// Called from page constructors, on the worker thread of the session's request.
#pragma once

#include <string>

#include "web/page/iw.h"

class TIWUserSession;

namespace pages {

web::TIWDBLabel* NewClinicNameLabel(web::TIWAppForm* page, const std::string& name,
                                    TIWUserSession& session);

}  // namespace pages
