// The patient search statement (see patient_search.h).
#include "data/patient_search.h"

#include "db/dataset.h"

namespace data {

// The procedure gives the codes from the narrow search table; the patients'
// rows are then read by their key.
const char* const kPatientSearchSql =
    "SELECT P.* FROM BUSCA_PACIENTES(:TEXTO, :BRANCOS) B "
    "JOIN PACIENTES P ON P.CODPACIENTE = B.CODPACIENTE ORDER BY P.NOME";

void OpenPatientSearch(db::TIBQuery& q, const std::string& typed, Blanks blanks) {
  q.Close();
  if (q.SQL.Count() != 1 || q.SQL[0] != kPatientSearchSql) {
    q.SQL.Clear();
    q.SQL.Add(kPatientSearchSql);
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

}  // namespace data
