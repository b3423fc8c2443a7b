// The day sheet to the printer: "Enviar para a impressora" in the title bar
// of the "Imprimir" window that shows the sheet clicks BTNFOLHAIMPRIME; the
// sheet shown (its day and doctor, or all) goes through the server's print
// queue to the printing program, as the record sheet does, and the page says
// what happened: sent to which printer, left in the spool, or what failed
// (pages/common/print_answer.h: no worker waits on the printer).
// Runs on the worker thread that holds the session's lock.
#include "data/settings.h"
#include "pages/common/print_answer.h"
#include "pages/common/user_session.h"
#include "pages/common/SweetAlerts.h"
#include "pages/registry/upesqagenda.h"
#include "printing/printing_program.h"

void Tfpesqagenda::CriaEnvioDaFolha() {
  BTNFOLHAIMPRIME = new web::TIWButton(this, "BTNFOLHAIMPRIME");
  BTNFOLHAIMPRIME->SetStylesOff();
  BTNFOLHAIMPRIME->OnAsyncClick = [this](web::TObject* Sender, web::TStringList* EventParams) {
    BTNFOLHAIMPRIMEAsyncClick(Sender, EventParams);
  };
  IWModalWindow1->ActionCaption = "Enviar para a impressora";
  IWModalWindow1->ActionControl = "BTNFOLHAIMPRIME";
}

void Tfpesqagenda::BTNFOLHAIMPRIMEAsyncClick(web::TObject* /*Sender*/,
                                             web::TStringList* /*EventParams*/) {
  if (!folha_mostrada_) {
    WebApplication()->CallBackResponse()->AddJavaScriptToExecute(SweetAlerts::swalMessage(
        "Folha do dia", "Abra a folha do dia antes de enviá-la para a impressora.", "warning"));
    return;
  }
  const std::vector<std::string> arguments = printing::DaySheetProgramArguments(*folha_mostrada_);
  std::string what = "folha do dia";
  for (const std::string& a : arguments) what += " " + a;
  const data::Settings settings = UserSession()->Settings();
  pages::SendToPrinter(what, printing::PrintedSheet::kDaySheet, [settings, arguments] {
    return printing::RunPrintingProgram(settings, arguments);
  });
}
