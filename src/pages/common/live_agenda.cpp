/*
 * Maps each doctor to a live topic name and wraps the server's topic services. It publishes
 * changes, reads a topic's counter, and grants the session access before the page starts
 * listening.
 */
#include "pages/common/live_agenda.h"

#include <optional>

#include "data/time_slot.h"
#include "data/UserSessionUnit.h"
#include "web/session_services.h"

namespace pages {

std::string DoctorTopic(int doctor) {
  return "medico-" + std::to_string(doctor);
}

void AnnounceDoctorChange(int doctor) {
  web::PublishTopic(DoctorTopic(doctor));
}

void AnnounceAppointmentChange(TIWUserSession& session, int slot) {
  // If the slot cannot be read, nothing is announced.
  const std::optional<data::SlotRow> row = data::ReadSlot(session.Db, session.TsPadrao, slot);
  if (row) AnnounceDoctorChange(row->doctor);
}

std::uint64_t DoctorChangeCounter(int doctor) {
  return web::TopicCounter(DoctorTopic(doctor));
}

std::string ListenToDoctorScript(int doctor, std::uint64_t counter) {
  const std::string topic = DoctorTopic(doctor);
  // The grant happens before the page receives the call, so the session may already listen when
  // the call runs.
  web::GrantTopic(topic);
  return "AgendaAoVivo.ouve(" + std::to_string(doctor) + ", \"" + topic + "\", " +
         std::to_string(counter) + ");";
}

}  // namespace pages
