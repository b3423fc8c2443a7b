// Producing the record sheet of one time slot: what the agenda page's print
// handler and the printing program share.
//
//   const auto paths = printing::RecordSheetPaths(app_folder, slot);
//   std::filesystem::create_directories(paths.pdf_folder);
//   try {
//     if (printing::ProduceRecordSheet(session, slot, paths.template_file, paths.pdf_file) ==
//         printing::SheetOutcome::kNoSuchSlot)
//       ... show printing::kNotFoundPdfName, nothing was written
//   } catch (const printing::PrintFailed&) {
//     ... the report failed: show kNotFoundPdfName (an older file may be outdated)
//   }
//   // report::LayoutFileError (missing or broken prontuario.rtm, the message
//   // names the file) and database errors are not PrintFailed: they end the
//   // handler with their message.
//
// ProduceRecordSheet sets the record-sheet statement on the session's
// QRelMaster (the slot code bound as an integer parameter, never spliced into
// the text), opens it, loads the template file into the session's Report
// (bound to its PipeReport over QRelMaster), and prints it into the PDF file. The
// sheet is made again at every call from the current data, written to a
// temporary file beside the target and renamed into place, so a reader never
// sees a half file and never an old sheet. The pipeline closes QRelMaster
// when the report is done.
// A slot code comes from outside (a page input, a command line): turn it into
// an int with SlotCodeFromText first; nothing is built from any other text.
// One thread at a time per session (the session's request lock, or the
// printing program's only thread).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/error.h"

class TIWUserSession;

namespace printing {

// The report failed while it ran (after its template loaded).
class PrintFailed : public report::Error {
 public:
  using report::Error::Error;
};

enum class SheetOutcome { kWritten, kNoSuchSlot };

inline constexpr const char* kSlotParameter = "CODHORAAGENDAMENTO";

// The slot code of a text made only of decimal digits (an optional sign
// first) that fits an int; nothing otherwise ("EDCOD", "12a", "1 OR 1=1", "").
std::optional<int> SlotCodeFromText(std::string_view text);

struct SheetPaths {
  std::string pdf_folder;     // <app>/wwwroot/pdf
  std::string template_file;  // <app>/files/relatorios/prontuario.rtm
  std::string pdf_name;       // /pdf/consulta-<slot>.pdf, relative to the web root
  std::string pdf_file;       // <app>/wwwroot/pdf/consulta-<slot>.pdf
};
// app_folder: the application folder, with or without a trailing "/".
SheetPaths RecordSheetPaths(const std::string& app_folder, int slot);

// The start of the sheets' file names: those files are private to the session
// that printed them (the server declares them so at start).
inline constexpr const char* kRecordSheetNamePrefix = "consulta-";

// The not-found document, relative to the web root.
inline constexpr const char* kNotFoundPdfName = "/pdf/404.pdf";

// The PDF's document title: the sheet's name and the patient's
// ("Ficha do paciente - MARIA D'AVILA"; the name alone for a slot without one).
inline constexpr const char* kRecordSheetTitle = "Ficha do paciente";
std::string RecordSheetTitle(const std::string& patient);

// Runs the record-sheet statement for the slot on session.QRelMaster.
// Returns false (and leaves the query open and empty) when no row matched.
bool OpenRecordSheetQuery(TIWUserSession& session, int slot);

// The whole print: statement, template, report into pdf_file (see above).
SheetOutcome ProduceRecordSheet(TIWUserSession& session, int slot, const std::string& template_file,
                                const std::string& pdf_file);

}  // namespace printing
