#include "pages/common/live_agenda.h"

#include "data/user_session.h"
#include "db/dataset.h"
#include "web/server/live_topics.h"

namespace pages {

std::string DoctorTopic(int doctor) {
  return "medico-" + std::to_string(doctor);
}

void AnnounceDoctorChange(int doctor) {
  web::LiveTopics::Shared().Publish(DoctorTopic(doctor));
}

void AnnounceAppointmentChange(TIWUserSession& session, int slot) {
  db::TIBQuery q("AnunciaMudanca");
  q.SetDatabase(&session.Db);
  q.SetTransaction(&session.TsPadrao);
  q.SQL.Add(
      "SELECT A.CODMEDICO FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A ON "
      "A.CODAGENDAMENTO = H.CODAGENDAMENTO WHERE H.CODHORAAGENDAMENTO = :COD");
  q.ParamByName("COD").SetAsInteger(slot);
  session.TsPadrao.EnsureActive();
  q.Open();
  if (!q.IsEmpty()) AnnounceDoctorChange(q.Fields(0).AsInteger());
}

std::uint64_t DoctorChangeCounter(int doctor) {
  return web::LiveTopics::Shared().Counter(DoctorTopic(doctor));
}

std::string ListenToDoctorScript(int doctor, std::uint64_t counter) {
  const std::string topic = DoctorTopic(doctor);
  web::LiveTopics::Shared().Grant(topic);
  return "AgendaAoVivo.ouve(" + std::to_string(doctor) + ", \"" + topic + "\", " +
         std::to_string(counter) + ");";
}

}  // namespace pages
