// The "Confirmar por WhatsApp" links of booked appointments, read from the
// session's database with the slots' one reader (data/time_slot.h): of one
// time slot (the details dialog) or of every booked slot of one day agenda
// (the day list's rows).
// Runs on the request's thread, on the session's database (the session lock
// is held).
#pragma once

#include <map>

#include "pages/common/whatsapp.h"

class TIWUserSession;

namespace pages {

// Slot code -> link (or the reason there is none). Slots without patient or
// time are left out.
std::map<int, WhatsAppLink> SlotWhatsAppLinks(TIWUserSession& session, int codhoraagendamento);
std::map<int, WhatsAppLink> DayWhatsAppLinks(TIWUserSession& session, int codagendamento);

}  // namespace pages
