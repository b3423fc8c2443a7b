// The day sheet on the day agenda list page: the day and doctor (or all) it
// is made for, and BTNFOLHADIA, which makes the PDF (printing/day_sheet.h),
// gives it to this session only, and shows it in the "Imprimir" window.
// Runs on the worker thread that holds the session's lock, like the page.
#include <filesystem>
#include <optional>
#include <string>

#include "pages/common/user_session.h"
#include "pages/registry/SweetAlerts.h"
#include "pages/registry/upesqagenda.h"
#include "printing/day_sheet.h"
#include "web/server/session_files.h"

void Tfpesqagenda::CriaFolhaDoDia() {
  EDFOLHADATA = new web::TIWEdit(this, "EDFOLHADATA");
  EDFOLHADATA->Css = "form-control input-sm";
  EDFOLHADATA->MaxLength = 10;
  EDFOLHADATA->SetStylesOff();

  CBFOLHAMEDICO = new web::TIWComboBox(this, "CBFOLHAMEDICO");
  CBFOLHAMEDICO->Css = "form-control input-sm";
  CBFOLHAMEDICO->SetStylesOff();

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

// The list's day, and its doctor chosen among all doctors by name.
void Tfpesqagenda::PreencheFolhaDoDia(int CodMedico, rtl::TDateTime Dia) {
  EDFOLHADATA->Text = rtl::DateToStr(Dia);
  CBFOLHAMEDICO->Items.Clear();
  folha_medicos_.clear();
  CBFOLHAMEDICO->Items.Add("Todos os médicos");
  folha_medicos_.push_back(0);
  db::TIBQuery& p = UserSession()->QPesquisa;
  p.Close();
  p.SQL.Clear();
  p.SQL.Add("SELECT CODMEDICO, NOME FROM MEDICOS ORDER BY NOME");
  p.Open();
  CBFOLHAMEDICO->ItemIndex = 0;
  for (p.First(); !p.Eof(); p.Next()) {
    const int cod = p.FieldByName("CODMEDICO").AsInteger();
    if (cod == CodMedico) CBFOLHAMEDICO->ItemIndex = static_cast<int>(folha_medicos_.size());
    CBFOLHAMEDICO->Items.Add(p.FieldByName("NOME").AsString());
    folha_medicos_.push_back(cod);
  }
}

void Tfpesqagenda::BTNFOLHADIAAsyncClick(web::TObject* /*Sender*/,
                                         web::TStringList* /*EventParams*/) {
  auto tell = [this](const std::string& text) {
    WebApplication()->CallBackResponse()->AddJavaScriptToExecute(
        SweetAlerts::swalMessage("Folha do dia", text, "warning"));
  };
  const int index = CBFOLHAMEDICO->ItemIndex;
  if (index < 0 || index >= static_cast<int>(folha_medicos_.size()))
    return tell("Escolha o médico (ou todos) da folha do dia.");
  std::optional<int> medico;
  if (folha_medicos_[static_cast<size_t>(index)] != 0)
    medico = folha_medicos_[static_cast<size_t>(index)];
  const auto request = printing::DaySheetRequestFrom(EDFOLHADATA->Text, medico);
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
  web::SessionFiles::Shared().Give(files.pdf_file);
  folha_mostrada_ = *request;
  IWModalWindow1->Src = files.pdf_name;
  IWModalWindow1->Show();
}
