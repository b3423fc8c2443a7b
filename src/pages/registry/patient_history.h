// The patient's history on the registration page (table TBHISTORICO): every
// appointment of the patient, past and next, newest first, with its date,
// time, doctor and state.
//
// The state shown is what the database holds in HORASAGENDAMENTO.SITUACAO:
// "MC" (the code every booking stores) reads "marcada"; any other code is
// shown as stored.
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

// The state's text for a stored code.
std::string SituacaoTexto(std::string_view codigo);

// The rows of the patient's appointments, newest first ("" for none).
std::string HistoryRows(db::TIBQuery& scratch, int codPaciente);

}  // namespace registry
