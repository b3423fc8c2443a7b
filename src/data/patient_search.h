// data/patient_search.h: the patient search of the booking dialog and of the
// patients page.
//
// The typed text is matched by the database (BUSCA_PACIENTES, made by the
// upgrade steps 002-patient-search and 007-patient-search-words, which finds
// the names through their indexed words): case, accents and punctuation are
// ignored, blanks stand for any text in between where the page's plain LIKE
// search made them so (everything that search found is still found), digits find phone numbers
// however they are punctuated and "dd/mm/aaaa" finds the birth date. The patients are listed with
// every column of PACIENTES, ordered by NOME.
//
// A search lists at most kPatientSearchLimit patients. The statement stops
// reading the search table as soon as it has one patient more than that, so
// a short text matching thousands of names costs less than one matching few;
// the extra row only tells that the list was cut (the page says so, and the
// receptionist types more). The patients listed from a cut search are those
// the table gave first, in the order of NOME.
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

// The most patients one search lists.
inline constexpr int kPatientSearchLimit = 100;

// The statement, with the parameters :TEXTO and :BRANCOS: at most
// kPatientSearchLimit + 1 rows.
const std::string& PatientSearchSql();

// Closes q, sets the statement, binds the typed text and opens q.
void OpenPatientSearch(db::TIBQuery& q, const std::string& typed, Blanks blanks);

// How many of the rows of the search open in q a page lists: the first ones,
// at most kPatientSearchLimit (0 when q is closed).
int PatientsListed(db::TIBQuery& q);

// The notice a page shows with a list that was cut ("A busca encontrou mais
// de 100 pacientes; ..."), or "" when every patient found is listed. Plain
// text: the page escapes it.
std::string PatientSearchCutNotice(db::TIBQuery& q);

}  // namespace data
