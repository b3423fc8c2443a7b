// The controls the patient and doctor list pages open with: the clinic's
// name (LBEMP), the title label lbtitulo and the search box EDPESQUISA, whose
// Enter clicks the page's BTNPESQ (the doctor list has none: there Enter
// sends nothing and the template filters the rows in the browser).
// Called from those pages' constructors, on the worker thread of the
// session's request; the page owns the controls.
#pragma once

#include "web/page/iw.h"

class TIWUserSession;

namespace registry {

// Creates the three controls into the page's fields of the same names.
void NewListPageHead(web::TIWAppForm* page, TIWUserSession& session, web::TIWDBLabel*& LBEMP,
                     web::TIWLabel*& lbtitulo, web::TIWEdit*& EDPESQUISA);

}  // namespace registry
