// The patient search statement (see patient_search.h).
#include "data/patient_search.h"

#include <algorithm>

#include "db/dataset.h"

namespace data {

namespace {

int RowsRead(db::TIBQuery& q) {
  return q.Active() ? q.RecordCount() : 0;
}

}  // namespace

// The procedure gives the codes from the narrow search table; FIRST stops it
// after the limit and one more. Only those patients' rows are then read by
// their key, and listed by NOME.
const std::string& PatientSearchSql() {
  static const std::string sql =
      "SELECT P.* FROM (SELECT FIRST " + std::to_string(kPatientSearchLimit + 1) +
      " CODPACIENTE FROM BUSCA_PACIENTES(:TEXTO, :BRANCOS)) B "
      "JOIN PACIENTES P ON P.CODPACIENTE = B.CODPACIENTE ORDER BY P.NOME";
  return sql;
}

void OpenPatientSearch(db::TIBQuery& q, const std::string& typed, Blanks blanks) {
  q.Close();
  if (q.SQL.Count() != 1 || q.SQL[0] != PatientSearchSql()) {
    q.SQL.Clear();
    q.SQL.Add(PatientSearchSql());
  }
  // The procedure takes 200 characters; longer texts are cut (at a character
  // boundary) rather than refused: no name is that long.
  std::string text = typed.substr(0, 200);
  while (!text.empty() && text.size() < typed.size() &&
         (static_cast<unsigned char>(typed[text.size()]) & 0xC0) == 0x80)
    text.pop_back();
  q.ParamByName("TEXTO").SetAsString(text);
  q.ParamByName("BRANCOS").SetAsInteger(blanks == Blanks::kAnyText ? 1 : 0);
  q.Open();
}

int PatientsListed(db::TIBQuery& q) {
  return std::min(RowsRead(q), kPatientSearchLimit);
}

std::string PatientSearchCutNotice(db::TIBQuery& q) {
  if (RowsRead(q) <= kPatientSearchLimit) return {};
  const std::string limit = std::to_string(kPatientSearchLimit);
  return "A busca encontrou mais de " + limit + " pacientes e a lista mostra só " + limit +
         ". Digite mais do nome, o telefone ou a data de nascimento para achar o paciente.";
}

}  // namespace data
