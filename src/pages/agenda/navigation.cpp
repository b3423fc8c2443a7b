// The agenda page's navigation: each handler opens a new instance of a
// registry page over the agenda page, owned by the session's application.
// The agenda page stays below it and is shown again (its show handler
// reopening the doctor last shown) when the registry page releases itself.
#include "pages/agenda/uprincipal.h"
#include "pages/registry/uconf.h"
#include "pages/registry/upesqagenda.h"
#include "pages/registry/upesqmedicos.h"
#include "pages/registry/upesqpacientes.h"
#include "rtl/datetime.h"

// The day agenda list always shows today's agenda of the doctor with code 1,
// whichever doctor the calendar shows: it is positioned (found or created),
// its time slots are read, and then the list page is shown.
void Tfprincipal::BTNAGENDAClick(web::TObject* /*Sender*/) {
  AbreAgendaDoDia(1, rtl::Date());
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
