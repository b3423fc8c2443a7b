// data/patient_search.h: the patient search of the booking dialog and of the
// patients page.
//
// The typed text is matched by the database (BUSCA_PACIENTES, made by the
// upgrade step 002-patient-search): case, accents and punctuation are
// ignored, blanks stand for any text in between where the page's plain LIKE
// search made them so (everything that search found is still found), digits find phone numbers
// however they are punctuated and "dd/mm/aaaa" finds the birth date. The patients are listed with
// every column of PACIENTES, ordered by NOME.
//
// Called from the worker thread that holds the session (the query's owner).
#pragma once

#include <string>

namespace db {
class TIBQuery;
}

namespace data {

// Blanks in the typed text: any text in between (the booking search) or
// blanks (the patients page).
enum class Blanks { kAnyText, kBlanks };

// The statement, with the parameters :TEXTO and :BRANCOS.
extern const char* const kPatientSearchSql;

// Closes q, sets the statement, binds the typed text and opens q.
void OpenPatientSearch(db::TIBQuery& q, const std::string& typed, Blanks blanks);

}  // namespace data
