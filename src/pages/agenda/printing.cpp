// Printing the appointment last opened in the calendar (its code is in
// EDCOD): the record sheet as a PDF shown in the "Imprimir" window, or the
// appointment handed to the print queue, with the outcome shown
// (pages/common/print_answer.h: no worker waits on the printer).
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "pages/common/print_answer.h"
#include "pages/common/user_session.h"
#include "pages/agenda/uprincipal.h"
#include "printing/printing_program.h"
#include "printing/record_sheet.h"
#include "web/session_services.h"

namespace {

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

void Tfprincipal::btnimprimirAsyncClick(web::TObject* /*Sender*/,
                                        web::TStringList* /*EventParams*/) {
  // The code becomes an integer before any statement, path or file is built
  // from it; any other text does nothing.
  const std::optional<int> slot = printing::SlotCodeFromText(EDCOD->Text);
  if (!slot) return;

  const printing::SheetPaths paths =
      printing::RecordSheetPaths(UserSession()->Settings().app_folder, *slot);
  std::filesystem::create_directories(paths.pdf_folder);

  // The sheet is made again from the current data at every print. A missing
  // or broken template file ends the handler with a message naming the file.
  // A sheet that could not be made now is not shown from an earlier print
  // either: that file may hold outdated patient or appointment data.
  bool produced = false;
  try {
    produced = printing::ProduceRecordSheet(*UserSession(), *slot, paths.template_file, paths.pdf_file) !=
               printing::SheetOutcome::kNoSuchSlot;
  } catch (const printing::PrintFailed&) {
    // The report failed while it ran: the not-found document is shown.
  }
  // The sheet is this session's: only its cookie fetches it, and it is
  // removed when the session ends.
  const bool shown = produced && FileExists(paths.pdf_file);
  if (shown) web::GiveFileToSession(paths.pdf_file);
  IWModalWindow1->Src = shown ? paths.pdf_name : printing::kNotFoundPdfName;
  IWModalWindow1->Show();
}

void Tfprincipal::btnenviaimpressaoAsyncClick(web::TObject* /*Sender*/,
                                              web::TStringList* /*EventParams*/) {
  const std::optional<int> slot = printing::SlotCodeFromText(EDCOD->Text);
  if (!slot) return;
  // Through the server's one print queue; the answer comes when the
  // printing program is done, or says the sheet waits its turn.
  const data::Settings settings = UserSession()->Settings();
  const int code = *slot;
  pages::SendToPrinter("ficha " + std::to_string(code), printing::PrintedSheet::kRecordSheet,
                       [settings, code] { return printing::RunPrintingProgram(settings, code); });
}
