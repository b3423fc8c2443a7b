// Printing the appointment last opened in the calendar (its code is in
// EDCOD): the record sheet as a PDF shown in the "Imprimir" window, or the
// appointment handed to the printing program.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "pages/common/user_session.h"
#include "pages/agenda/uprincipal.h"
#include "printing/print_settings.h"
#include "printing/record_sheet.h"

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
      printing::RecordSheetPaths(Sessao().Settings().app_folder, *slot);
  std::filesystem::create_directories(paths.pdf_folder);

  // The sheet is made again from the current data at every print. A missing
  // or broken template file ends the handler with a message naming the file.
  // A sheet that could not be made now is not shown from an earlier print
  // either: that file may hold outdated patient or appointment data.
  bool produced = false;
  try {
    produced = printing::ProduceRecordSheet(Sessao(), *slot, paths.template_file, paths.pdf_file) !=
               printing::SheetOutcome::kNoSuchSlot;
  } catch (const printing::PrintFailed&) {
    // The report failed while it ran: the not-found document is shown.
  }
  IWModalWindow1->Src =
      produced && FileExists(paths.pdf_file) ? paths.pdf_name : printing::kNotFoundPdfName;
  IWModalWindow1->Show();
}

void Tfprincipal::btnenviaimpressaoAsyncClick(web::TObject* /*Sender*/,
                                              web::TStringList* /*EventParams*/) {
  const std::optional<int> slot = printing::SlotCodeFromText(EDCOD->Text);
  if (!slot) return;
  // Started with an argument vector (program, slot code) and never waited
  // for: the page does not change. Only a program that cannot be started at
  // all is reported, so the receptionist does not wait for a sheet that
  // never comes.
  const data::Settings& settings = Sessao().Settings();
  if (!printing::StartPrintingProgram(settings, *slot)) {
    WebApplication()->ShowMessage("Não foi possível iniciar o programa de impressão (" +
                                  settings.printer_program +
                                  "). Avise o responsável pelo computador da clínica.");
  }
}
