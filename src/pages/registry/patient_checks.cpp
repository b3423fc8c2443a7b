// The checks of a patient record before it is stored (see patient_checks.h).
#include "pages/registry/patient_checks.h"

#include "db/dataset.h"
#include "db/field.h"
#include "pages/registry/refusal.h"
#include "rtl/datetime.h"

namespace registry {

// Builds a copy that keeps printable characters. Bytes of 0x80 and above pass untouched, so the
// bytes of UTF-8 accented letters survive. Example: "\tAna\n" becomes " Ana " and then "Ana".
std::string WithoutControlCharacters(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == '\t' || u == '\n' || u == '\r') {
      out += ' ';
    } else if (u >= 0x20 && u != 0x7F) {
      out += c;
    }
  }
  // Trimming comes after tabs and line breaks have already become blanks. An empty or all-blank
  // text returns "".
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Before the name is checked, every non-null string field whose text changes under cleaning is
// rewritten. So a name made only of tabs or line breaks counts as blank.
void ConferePaciente(db::TIBQuery& paciente) {
  for (int i = 0; i < paciente.FieldCount(); ++i) {
    db::TField& field = paciente.Fields(i);
    if (field.IsNull() || field.DataType() != db::ftString) continue;
    const std::string text = field.AsString();
    const std::string clean = WithoutControlCharacters(text);
    if (clean != text) field.SetAsString(clean);
  }
  if (paciente.FieldByName("NOME").AsString().empty())
    throw Refusal("Digite o nome do paciente: um cadastro sem nome não pode ser salvo.");
  db::TField& nasc = paciente.FieldByName("DATANASC");
  if (!nasc.IsNull()) {
    const rtl::TDateTime date = nasc.AsDateTime();
    // The date is compared with today's date. The 1900 bound is inclusive, so 1 January 1900
    // passes.
    if (date > rtl::Date())
      throw Refusal("Data de nascimento no futuro (" + nasc.AsString() + "). Corrija a data.");
    if (date < rtl::EncodeDate(1900, 1, 1))
      throw Refusal("Data de nascimento anterior a 1900 (" + nasc.AsString() +
                    "). Corrija a data.");
  }
}

}  // namespace registry
