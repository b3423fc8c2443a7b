// The checks of a patient record before it is stored (registration page):
// control characters are removed from every text, the name is required and
// the birth date must be plausible (not in the future, not before 1900);
// a patient with the same search key of the name and the same birth date as
// another is found here, for the page to warn about before saving.
//
// Called by the page's save handler, on the worker thread that holds the
// session, with the patient dataset in insert or edit state. A record that
// cannot be stored throws pages::Refusal with a message for the
// receptionist; nothing is written then.
#pragma once

#include <optional>
#include <string>

#include "rtl/datetime.h"

namespace db {
class TIBQuery;
}

namespace pages {

// The text without control characters (below U+0020, and DEL); a tab or a
// line break becomes a blank. Blanks at both ends removed.
std::string WithoutControlCharacters(const std::string& text);

// Cleans the record's texts in place and refuses a blank name or an
// implausible birth date.
void ConferePaciente(db::TIBQuery& paciente);

// Refuses a birth date in the future or before 1900; `texto` is the date as
// the receptionist sees it, for the message.
void ConfereNascimento(rtl::TDateTime nascimento, const std::string& texto);

// A patient already stored with the same search key of the name (case,
// accents and punctuation ignored) and the same birth date.
struct PacienteIgual {
  int codigo = 0;
  std::string nome;        // as stored
  std::string nascimento;  // dd/mm/aaaa
};

// The first such patient other than `exceto` (0: none excluded), read with
// the scratch query `consulta`; nothing when there is none.
std::optional<PacienteIgual> ProcuraPacienteIgual(db::TIBQuery& consulta, const std::string& nome,
                                                  rtl::TDateTime nascimento, int exceto);

// The warning about `igual`, for the browser (avisoPacienteIgual of
// paciente_igual.js): "Salvar mesmo assim" writes "1" into the input
// `confirma` and clicks `salvar`; "Abrir o cadastro existente" runs the
// script `abrir`. Element names are plain ids; the texts are escaped here.
std::string AvisoPacienteIgualScript(const PacienteIgual& igual, const std::string& confirma,
                                     const std::string& salvar, const std::string& abrir);

}  // namespace pages
