// The patient's history on the registration page (table TBHISTORICO): every
// appointment of the patient, past and next, newest first, with its date,
// time, doctor and state.
//
// The state shown is HORASAGENDAMENTO.ESTADO (upgrade step 003): marcada,
// chegou, em atendimento, finalizada, faltou or desmarcada (a cancelled
// appointment stays in the history); a row without one reads "marcada".
//
// Called from the registration page's template rendering, on the worker
// thread that holds the session; `scratch` is the session's scratch query.
#pragma once

#include <string>
#include <string_view>

namespace db {
class TIBQuery;
}

namespace registry {

// One row of the history table (texts HTML-escaped).
std::string HistoryRow(std::string_view data, std::string_view hora, std::string_view medico,
                       std::string_view situacao);

// The rows of the patient's appointments, newest first ("" for none).
std::string HistoryRows(db::TIBQuery& scratch, int codPaciente);

}  // namespace registry
