// Where an appointment stands, stored: arrived, in consultation, done,
// missed, cancelled. One place for the details dialog's state buttons (the
// agenda page) and the day list's trash icon. Each state stamps its own
// time (HORACHEGADA, HORAINICIO, HORAFIM) and ESTADOEM says when the state
// last changed. Nothing is deleted: a cancelled appointment keeps its row
// for the history, and its time is free again in the calendar.
//
//   if (!data::StoreAppointmentState(session, cod, "desmarcada", rtl::Now())) ... gone
//
// Runs on the thread that holds the session (its request lock); commits on
// the session's TsPadrao (commit-retaining) or rolls back and rethrows.
#pragma once

#include <string>

#include "rtl/datetime.h"

class TIWUserSession;

namespace data {

// Stores `state` (chegou, atendimento, finalizada, faltou or desmarcada;
// checked by the caller) for the appointment `cod`, bound as parameters.
// False when no appointment has that code.
bool StoreAppointmentState(TIWUserSession& session, int cod, const std::string& state,
                           rtl::TDateTime now);

}  // namespace data
