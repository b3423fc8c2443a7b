// The agenda page's navigation: each handler opens a new instance of a
// registry page over the agenda page, owned by the session's application.
// The agenda page stays below it and is shown again (its show handler
// reopening the doctor last shown) when the registry page releases itself.
#include <string>

#include "pages/agenda/calendar_place.h"
#include "pages/agenda/uprincipal.h"
#include "pages/common/user_session.h"
#include "pages/registry/uconf.h"
#include "pages/registry/upesqagenda.h"
#include "pages/registry/upesqmedicos.h"
#include "pages/registry/upesqpacientes.h"
#include "rtl/datetime.h"

// The day agenda list opens on the doctor and the day the calendar shows:
// the doctor last opened, and the date of the place the browser reported
// with this click (today when it reported none; doctor code 1 before any
// doctor was opened). The day agenda is positioned (found or created), its
// time slots are read, and then the list page is shown.
void Tfprincipal::BTNAGENDAClick(web::TObject* /*Sender*/) {
  TIWUserSession& s = *UserSession();
  int medico = 1;
  if (s.QMedAge.Active() && !s.QMedAge.IsEmpty())
    medico = s.QMedAge.FieldByName("CODMEDICO").AsInteger();
  rtl::TDateTime dia = rtl::Date();
  if (const auto place =
          agenda::ParseCalendarPlace(Browser().StateOf(agenda::kCalendarPlaceState))) {
    // "yyyy-mm-dd", a real date (checked by the parser).
    dia = rtl::EncodeDate(std::stoi(place->date.substr(0, 4)), std::stoi(place->date.substr(5, 2)),
                          std::stoi(place->date.substr(8, 2)));
  }
  AbreAgendaDoDia(medico, dia);
  (new Tfpesqagenda(WebApplication()))->Show();
}

// Patient search; also the handler of the LKPACI link.
void Tfprincipal::BTNpacientesClick(web::TObject* /*Sender*/) {
  (new Tfpesqpacientes(WebApplication()))->Show();
}

void Tfprincipal::btnmedicosClick(web::TObject* /*Sender*/) {
  (new Tfpesqmedicos(WebApplication()))->Show();
}

void Tfprincipal::BTNCONFClick(web::TObject* /*Sender*/) {
  (new Tfconf(WebApplication()))->Show();
}
