// The details dialog's "Confirmar por WhatsApp" (BTNWHATSAPP): the script
// that sets the link of an appointment, or disables it with the reason
// (wwwroot/js/whatsapp.js, clinicaWhatsApp). The agenda page's
// BTNLINKWHATSAPP handler sends it for the appointment in EDCOD.
// Runs on the request's thread, on the session's database (the session lock
// is held).
#pragma once

#include <string>

class TIWUserSession;

namespace agenda {

// clinicaWhatsApp("<href>", "<reason>"); for the time slot `slot`.
std::string WhatsAppScript(TIWUserSession& session, int slot);

}  // namespace agenda
