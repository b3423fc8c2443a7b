// The checks of a patient record before it is stored (registration page):
// control characters are removed from every text, the name is required and
// the birth date must be plausible (not in the future, not before 1900).
//
// Called by the page's save handler, on the worker thread that holds the
// session, with the patient dataset in insert or edit state. A record that
// cannot be stored throws registry::Refusal with a message for the
// receptionist; nothing is written then.
#pragma once

#include <string>

namespace db {
class TIBQuery;
}

namespace registry {

// The text without control characters (below U+0020, and DEL); a tab or a
// line break becomes a blank. Blanks at both ends removed.
std::string WithoutControlCharacters(const std::string& text);

// Cleans the record's texts in place and refuses a blank name or an
// implausible birth date.
void ConferePaciente(db::TIBQuery& paciente);

}  // namespace registry
