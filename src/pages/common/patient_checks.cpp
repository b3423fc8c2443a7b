// The checks of a patient record before it is stored (see patient_checks.h).
#include "pages/common/patient_checks.h"

#include "db/dataset.h"
#include "db/field.h"
#include "pages/common/refusal.h"
#include "rtl/datetime.h"
#include "web/common/escape.h"

namespace pages {

// Tab, line feed and carriage return become blanks, and every other byte below 0x20 and DEL is
// dropped. Bytes 0x80 and above stay, so UTF-8 letters survive. For example "\tAna\x01 " becomes "
// Ana " and then "Ana".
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
  const std::size_t first = out.find_first_not_of(' ');
  // Only blanks are left, so the result is empty; this also keeps the substr below from working
  // with npos.
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

void ConferePaciente(db::TIBQuery& paciente) {
  for (int i = 0; i < paciente.FieldCount(); ++i) {
    db::TField& field = paciente.Fields(i);
    // Only non-null string fields are cleaned; fields of other types and null fields keep their
    // value.
    if (field.IsNull() || field.DataType() != db::ftString) continue;
    const std::string text = field.AsString();
    const std::string clean = WithoutControlCharacters(text);
    if (clean != text) field.SetAsString(clean);
  }
  // The name is checked after cleaning, so a name made only of blanks or control characters is
  // refused too.
  if (paciente.FieldByName("NOME").AsString().empty())
    throw Refusal("Digite o nome do paciente: um cadastro sem nome não pode ser salvo.");
  db::TField& nasc = paciente.FieldByName("DATANASC");
  // A null birth date is accepted; the field's own text of the date is what a refusal message
  // quotes.
  if (!nasc.IsNull()) ConfereNascimento(nasc.AsDateTime(), nasc.AsString());
}

void ConfereNascimento(rtl::TDateTime nascimento, const std::string& texto) {
  // A date equal to rtl::Date() passes; each bound throws Refusal and returns nothing.
  if (nascimento > rtl::Date())
    throw Refusal("Data de nascimento no futuro (" + texto + "). Corrija a data.");
  // 1900-01-01 itself passes; only earlier dates are refused.
  if (nascimento < rtl::EncodeDate(1900, 1, 1))
    throw Refusal("Data de nascimento anterior a 1900 (" + texto + "). Corrija a data.");
}

std::optional<PacienteIgual> ProcuraPacienteIgual(db::TIBQuery& consulta, const std::string& nome,
                                                  rtl::TDateTime nascimento, int exceto) {
  // The key table holds the names' keys (PACIENTES_BUSCA, kept by triggers);
  // the typed name gets its key from the same database function.
  consulta.Close();
  // The scratch query's SQL is rebuilt on each call, so any earlier statement on it is dropped.
  consulta.SQL.Clear();
  consulta.SQL.Add("SELECT FIRST 1 P.CODPACIENTE, P.NOME, P.DATANASC");
  consulta.SQL.Add("FROM PACIENTES_BUSCA B JOIN PACIENTES P ON P.CODPACIENTE = B.CODPACIENTE");
  // The typed name is keyed by the database's own CHAVE_BUSCA and cast to VARCHAR(200) with
  // character set NONE, the form that B.NOME is compared in.
  consulta.SQL.Add("WHERE B.NOME = CAST(CHAVE_BUSCA(:NOME) AS VARCHAR(200) CHARACTER SET NONE)");
  // The record being edited passes its own code here so that it does not match itself.
  consulta.SQL.Add("AND B.DATANASC = :NASC AND B.CODPACIENTE <> :EXCETO");
  // With FIRST 1, the lowest matching code is the one reported.
  consulta.SQL.Add("ORDER BY P.CODPACIENTE");
  consulta.ParamByName("NOME").SetAsString(nome);
  consulta.ParamByName("NASC").SetAsDateTime(nascimento);
  consulta.ParamByName("EXCETO").SetAsInteger(exceto);
  consulta.Open();
  if (consulta.IsEmpty()) return std::nullopt;
  PacienteIgual igual;
  igual.codigo = consulta.FieldByName("CODPACIENTE").AsInteger();
  igual.nome = consulta.FieldByName("NOME").AsString();
  // The date shown is the one searched with, which the WHERE clause makes equal to the stored one.
  igual.nascimento = rtl::DateToStr(nascimento);
  consulta.Close();
  return igual;
}

std::string AvisoPacienteIgualScript(const PacienteIgual& igual, const std::string& confirma,
                                     const std::string& salvar, const std::string& abrir) {
  // The stored name sits inside markup, so it is HTML-escaped first; the whole text is then
  // JS-escaped as a string literal.
  const std::string texto = "Já existe o paciente <strong>" + web::HtmlEscape(igual.nome) +
                            "</strong> (código " + std::to_string(igual.codigo) + "), nascido em " +
                            igual.nascimento +
                            ". Confira se não é a mesma pessoa antes de salvar outro cadastro.";
  // `abrir` is pasted unescaped as script into a function body, while `confirma` and `salvar` go
  // in as escaped string arguments.
  return "avisoPacienteIgual(\"" + web::JsEscape(texto) + "\", \"" + web::JsEscape(confirma) +
         "\", \"" + web::JsEscape(salvar) + "\", function () { " + abrir + " });";
}

}  // namespace pages
