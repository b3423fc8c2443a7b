// The day sheet on the day agenda list page: BTNFOLHADIA makes the PDF
// (printing/day_sheet.h) of the chooser's day and doctor (or all), gives it
// to this session only, and shows it in the "Imprimir" window.
// Runs on the worker thread that holds the session's lock, like the page.
#include <filesystem>
#include <optional>
#include <string>

#include "pages/common/user_session.h"
#include "pages/common/SweetAlerts.h"
#include "pages/registry/upesqagenda.h"
#include "printing/day_sheet.h"
#include "rtl/strings.h"
#include "web/session_services.h"

void Tfpesqagenda::CriaFolhaDoDia() {
  BTNFOLHADIA = new web::TIWButton(this, "BTNFOLHADIA");
  BTNFOLHADIA->Caption = "Folha do dia (PDF)";
  BTNFOLHADIA->Css = "btn btn-primary btn-sm";
  BTNFOLHADIA->SetStylesOff();
  BTNFOLHADIA->OnAsyncClick = [this](web::TObject* Sender, web::TStringList* EventParams) {
    BTNFOLHADIAAsyncClick(Sender, EventParams);
  };

  IWModalWindow1 = new web::TIWModalWindow(this, "IWModalWindow1");
  IWModalWindow1->Title = "Imprimir";
  IWModalWindow1->WidthPercent = 70;
  IWModalWindow1->HeightPercent = 95;
  IWModalWindow1->CloseButtonVisible = true;
  CriaEnvioDaFolha();
}

void Tfpesqagenda::BTNFOLHADIAAsyncClick(web::TObject* /*Sender*/,
                                         web::TStringList* /*EventParams*/) {
  auto tell = [this](const std::string& text) {
    WebApplication()->CallBackResponse()->AddJavaScriptToExecute(
        SweetAlerts::swalMessage("Folha do dia", text, "warning"));
  };
  const int index = CBMEDLISTA->ItemIndex;
  if (index < 0 || index >= static_cast<int>(doctor_codes_.size()))
    return tell("Escolha o médico (ou todos) da folha do dia.");
  const std::optional<int> medico = ChosenDoctor();
  const auto request = printing::DaySheetRequestFrom(rtl::Trim(EDDATALISTA->Text), medico);
  if (!request) return tell("Digite o dia da folha como dd/mm/aaaa, por exemplo 14/12/2026.");

  const printing::DaySheetFiles files =
      printing::DaySheetPaths(UserSession()->Settings().app_folder, *request);
  std::filesystem::create_directories(files.pdf_folder);
  try {
    printing::ProduceDaySheet(*UserSession(), *request, files.template_file, files.pdf_file);
  } catch (const printing::DaySheetRefused& e) {
    return tell(e.what());
  }
  // The sheet is this session's: only its cookie fetches it, and it is
  // removed when the session ends (or after an hour).
  web::GiveFileToSession(files.pdf_file);
  folha_mostrada_ = *request;
  IWModalWindow1->Src = files.pdf_name;
  IWModalWindow1->Show();
}
