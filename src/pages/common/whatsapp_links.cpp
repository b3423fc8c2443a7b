/*
 * Builds the WhatsApp confirmation links keyed by slot code, for one slot or for a whole day
 * agenda, using the clinic's trade name from the session's company record.
 */
#include "pages/common/whatsapp_links.h"

#include <string>
#include <utility>
#include <vector>

#include "data/UserSessionUnit.h"
#include "data/time_slot.h"

namespace pages {
namespace {

// The links of the slots read, leaving out those without a time or without
// a stored patient.
std::map<int, WhatsAppLink> Links(TIWUserSession& session,
                                  const std::vector<data::SlotRow>& slots) {
  std::map<int, WhatsAppLink> links;
  const std::string clinic = session.QEmpresaNOMEFANTAZIA.AsString();
  for (const data::SlotRow& slot : slots) {
    // Slots without a time or without a matched patient get no entry at all, not even a reason.
    if (!slot.time || !slot.patient_found) continue;
    Appointment a;
    a.clinic = clinic;
    a.patient = slot.patient_name;
    a.mobile = slot.mobile;
    a.home = slot.home;
    // A slot without a date uses TDateTime 0 as its day.
    a.day = slot.date.value_or(0);
    a.time = *slot.time;
    a.doctor = slot.doctor_name;
    links[slot.code] = ConfirmationLink(a);
  }
  return links;
}

}  // namespace

std::map<int, WhatsAppLink> SlotWhatsAppLinks(TIWUserSession& session, int codhoraagendamento) {
  std::vector<data::SlotRow> slots;
  // An unknown slot code reads nothing and gives an empty map.
  if (auto slot = data::ReadSlot(session.Db, session.TsPadrao, codhoraagendamento))
    slots.push_back(std::move(*slot));
  return Links(session, slots);
}

std::map<int, WhatsAppLink> DayWhatsAppLinks(TIWUserSession& session, int codagendamento) {
  return Links(session, data::ReadDayAgendaSlots(session.Db, session.TsPadrao, codagendamento));
}

}  // namespace pages
