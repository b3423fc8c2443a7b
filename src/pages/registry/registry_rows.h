// The texts the registry pages build: the table rows of the patient search
// (GRIDPESQ), the doctor list (GRIDPESQ) and the day agenda list (GRIDAGENDA),
// the day list's title, and the LIKE pattern of the patient search.
//
// Row builders take the database's plain texts and escape them for HTML
// themselves (a patient named <script> shows as text); codes are integers, so
// nothing from the database can reach the onclick scripts as text. Each row
// ends with a carriage return and a line feed.
//
// Pure functions: any thread may call them.
#pragma once

#include <string>
#include <string_view>

namespace registry {

// Texts of the patient list for a missing city or plan.
inline constexpr std::string_view kCidadeNaoInformada = "Cidade não informada";
inline constexpr std::string_view kConvenioNaoInformado = "Não informado";

// One row of the patient search: code, name, phone, city, plan and the edit
// button calling setaPaciente(code, 'alterar').
std::string PatientRow(int codpaciente, std::string_view nome, std::string_view fone,
                       std::string_view cidade, std::string_view conv);

// One row of the doctor list: code, name, phone, fee (already formatted) and
// the button calling setaMedico(code, 'alterar').
std::string DoctorRow(int codmedico, std::string_view nome, std::string_view fone,
                      std::string_view valor);

// Where a day list's appointment stands: its state as stored ("chegou") and
// as read ("Chegou"), the arrival time (hh:nn, "" for none) and the note
// typed at booking. Plain texts.
struct DaySlotLife {
  std::string_view state;
  std::string_view state_label;
  std::string_view arrival;
  std::string_view note;
};

// One row of the day agenda list: time (hh:nn), patient, phone, kind, plan and
// the two buttons calling setaProd(slot code, 'alterar'), the first one
// opening the dialog #cadagenda. With `life`, three cells come between the
// plan and the buttons: the state (class estado-<state> for a known state),
// the arrival time and the note. `more_actions` (HTML, already escaped, e.g.
// the WhatsApp link) follows the two buttons in the actions cell.
std::string DaySlotRow(std::string_view hora, std::string_view nome, std::string_view fone,
                       std::string_view tipo, std::string_view convenio, int codhoraagendamento,
                       std::string_view more_actions = {}, const DaySlotLife* life = nullptr);

// "Agenda " + date + " - " + doctor's name, as the label shows it (the label
// escapes it when rendering).
std::string DayListTitle(std::string_view data, std::string_view medico);

// The LIKE pattern of a typed search text: "%" + the text with a to z in
// capitals (every other character, accented letters included, unchanged) +
// "%". Spaces stay spaces; % and _ typed by the user stay wildcards. The
// pattern is bound as a parameter, never spliced into the statement.
std::string SearchPattern(std::string_view typed);

}  // namespace registry
