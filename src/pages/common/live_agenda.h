// The clinic's live notices: each doctor's appointments are one topic of
// the server's live topics ("medico-<code>", web/session_services.h). A handler that stored a change of a
// doctor's appointments (booked, cancelled, moved, a new state) announces it
// after its commit; every agenda page showing that doctor then asks for the
// calendar's events again (live_calendar.cpp, js/agenda_ao_vivo.js).
// Changes made outside the server are not announced: they show at the next
// page load.
//
// Called on the worker thread serving a session's request.
#pragma once

#include <cstdint>
#include <string>

class TIWUserSession;

namespace pages {

// "medico-<code>".
std::string DoctorTopic(int doctor);

// Tells the pages showing `doctor` that the doctor's appointments changed.
void AnnounceDoctorChange(int doctor);

// The same for the doctor of appointment `slot` (HORASAGENDAMENTO), read
// through the session's connection after the change was committed.
void AnnounceAppointmentChange(TIWUserSession& session, int slot);

// The topic's counter now; read it before reading the appointments, so a
// change in between is told again rather than missed.
std::uint64_t DoctorChangeCounter(int doctor);

// Lets the session of this request listen to the doctor's topic and returns
// the page's call that starts listening from `counter`:
// AgendaAoVivo.ouve(<doctor>, "medico-<doctor>", <counter>);
std::string ListenToDoctorScript(int doctor, std::uint64_t counter);

}  // namespace pages
