// An appointment's state, in one place: the codes stored in
// HORASAGENDAMENTO.ESTADO (marcada, chegou, atendimento, finalizada, faltou,
// desmarcada), the Portuguese words each screen shows for them, and the
// column that stamps the time a state was reached. The calendar caption, the
// details dialog, the day list, the day sheet and the patient's history all
// read their wording here.
//
//   data::StateLabel("atendimento")                 -> "Em atendimento"
//   data::StateCaption("atendimento", "09:55")      -> "Em atendimento desde às 09:55"
//   data::StateInHistory("atendimento")             -> "em atendimento"
//
// Pure functions over a constant table: any thread may call them.
#pragma once

#include <string>
#include <string_view>

namespace data {

// One of the six stored codes (exactly as stored; "marcada" included).
bool IsAppointmentState(std::string_view state);

// The state as stored: ESTADO of rows booked before states existed is empty,
// and such an appointment is "marcada".
std::string StateOrBooked(std::string_view stored);

// Whether the details dialog's move from state `from` to `to` applies (the
// browser disables the buttons of those that do not, js/fprincipal.js): not
// to the same state, nothing out of "desmarcada", "faltou" only from
// "marcada", "desmarcada" only before the consultation began, out of
// "faltou" only to "chegou".
bool StateMoveApplies(std::string_view from, std::string_view to);
// A move back along marcada, chegou, atendimento, finalizada, or out of
// "faltou": stored only when the receptionist confirmed it.
bool IsStateMoveBack(std::string_view from, std::string_view to);

// As the desk reads it: "Marcada", "Chegou", "Em atendimento", "Finalizada",
// "Faltou", "Desmarcada". An empty state (or the old "MC") is "Marcada"; an
// unknown one is shown as it is stored.
std::string StateLabel(std::string_view stored);

// The details dialog's line, with the time the state was reached when the
// state shows one: "Chegou às 09:55", "Em atendimento desde às 10:02",
// "Finalizada às 10:30", "Desmarcada às 08:00", "Faltou", "Marcada"; the
// label alone when that time is not known. An unknown state reads "Marcada".
std::string StateCaption(std::string_view state, std::string_view time_of_state);

// The patient's history column: the label in lower case ("em atendimento"),
// an unknown state as stored.
std::string StateInHistory(std::string_view stored);

// The column stamped with the time the state was reached (HORACHEGADA,
// HORAINICIO, HORAFIM), or nullptr for states that stamp none.
const char* StateStampColumn(std::string_view state);

// The column the details dialog reads the state's time from: the stamp, or
// ESTADOEM (when the state last changed) for the others.
const char* StateTimeColumn(std::string_view state);

}  // namespace data
