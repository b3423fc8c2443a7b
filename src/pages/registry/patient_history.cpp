// The patient's appointment history rows (see patient_history.h).
#include "pages/registry/patient_history.h"

#include "data/state_words.h"
#include "db/dataset.h"
#include "rtl/datetime.h"
#include "web/common/escape.h"

namespace registry {

// The four texts are escaped into their own cells in the order given, so a doctor named "<b>"
// shows as literal text.
std::string HistoryRow(std::string_view data, std::string_view hora, std::string_view medico,
                       std::string_view situacao) {
  std::string row = "<tr>";
  for (std::string_view cell : {data, hora, medico, situacao}) {
    row += "<td>";
    web::AppendHtmlEscaped(row, cell);
    row += "</td>";
  }
  row += "</tr>\r\n";
  return row;
}

// Reuses the caller's scratch query: its previous statement and open rows are discarded first, and
// it is closed again before returning.
std::string HistoryRows(db::TIBQuery& scratch, int codPaciente) {
  scratch.Close();
  scratch.SQL.Clear();
  scratch.SQL.Add(
      "SELECT A.DATA, H.HORA, M.NOME MEDICO, H.ESTADO FROM HORASAGENDAMENTO H "
      "JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO "
      "LEFT JOIN MEDICOS M ON M.CODMEDICO = A.CODMEDICO "
      "WHERE H.CODPACIENTE = :CODPACIENTE "
      "ORDER BY A.DATA DESC, H.HORA DESC, H.CODHORAAGENDAMENTO DESC");
  // The patient code is bound as a parameter, not spliced into the statement.
  scratch.ParamByName("CODPACIENTE").SetAsInteger(codPaciente);
  scratch.Open();
  std::string rows;
  db::TField& data = scratch.FieldByName("DATA");
  db::TField& hora = scratch.FieldByName("HORA");
  db::TField& medico = scratch.FieldByName("MEDICO");
  db::TField& situacao = scratch.FieldByName("ESTADO");
  // A NULL HORA gives an empty time cell. The stored state goes through StateInHistory before it
  // is shown.
  for (scratch.First(); !scratch.Eof(); scratch.Next()) {
    rows +=
        HistoryRow(data.AsString(),
                   hora.IsNull() ? std::string() : rtl::FormatDateTime("hh:nn", hora.AsDateTime()),
                   medico.AsString(), data::StateInHistory(situacao.AsString()));
  }
  scratch.Close();
  return rows;
}

}  // namespace registry
