// The day agenda list page (Tfpesqagenda): the time slots of the session's
// current day agenda (QAgendamento) as table rows, read from
// QSpHoraAgendamento, under the title "Agenda <date> - <doctor>". The agenda
// page's agenda button positions today's day agenda of doctor 1 with
// AbreAgendaDoDia and then creates this page; BTNVOLTAR releases it. Any
// other day and doctor: the date typed in EDDATALISTA and the doctor chosen
// in CBMEDLISTA, shown by BTNMOSTRALISTA.
//
// Threads: page and handlers run on the worker thread that holds the
// session's lock; nothing here locks. Owned by its TIWApplication.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "printing/day_sheet.h"
#include "rtl/datetime.h"
#include "web/page/iw.h"

class Tfpesqagenda : public web::TIWAppForm {
 public:
  explicit Tfpesqagenda(web::TIWApplication* AOwner);
  std::string ClassName() const override { return "Tfpesqagenda"; }

  web::TIWDBLabel* LBEMP;
  web::TIWLabel* lbtitulo;
  web::TIWButton* BTNVOLTAR;
  // --- any day and doctor
  web::TIWEdit* EDDATALISTA;
  web::TIWComboBox* CBMEDLISTA;
  web::TIWButton* BTNMOSTRALISTA;
  std::vector<int> doctor_codes_;  // CBMEDLISTA's items' doctors, in order
  // --- end any day and doctor

  void IWAppFormCreate() override;
  void IWTemplateProcessorHTML1UnknownTag(const std::string& AName, std::string& VValue);
  void BTNVOLTARClick(web::TObject* Sender);
  void BTNMOSTRALISTAClick(web::TObject* Sender);

  // ---- the day sheet (upesqagenda_folha.cpp) ----
  // The day (dd/mm/yyyy) and the doctor (or all) of the sheet, starting on
  // the list's own; BTNFOLHADIA makes /pdf/dia-<date>-<doctor or todos>.pdf
  // and shows it in the "Imprimir" window.
  web::TIWEdit* EDFOLHADATA;
  web::TIWComboBox* CBFOLHAMEDICO;
  web::TIWButton* BTNFOLHADIA;
  web::TIWModalWindow* IWModalWindow1;
  void CriaFolhaDoDia();
  void PreencheFolhaDoDia(int CodMedico, rtl::TDateTime Dia);
  void BTNFOLHADIAAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  // "Enviar para a impressora" of the "Imprimir" window clicks BTNFOLHAIMPRIME:
  // the sheet the window shows goes to the print queue (day_sheet_printer.cpp).
  web::TIWButton* BTNFOLHAIMPRIME;
  void CriaEnvioDaFolha();
  void BTNFOLHAIMPRIMEAsyncClick(web::TObject* Sender, web::TStringList* EventParams);

 private:
  // The date field and the doctor choice show the current day agenda.
  void ShowChoice();
  std::vector<int> folha_medicos_;  // doctor code of each CBFOLHAMEDICO item; 0 for "all"
  std::optional<printing::DaySheetRequest> folha_mostrada_;  // the sheet the window shows
};

// Makes the day agenda of doctor `CodMedico` on `Dia` the session's current
// one (the session's Agendamento: found, or created and committed) and opens
// its time slots in QSpHoraAgendamento afresh, so the list shows them as they
// stand now. Runs on the request's thread (uses UserSession()).
void AbreAgendaDoDia(int CodMedico, rtl::TDateTime Dia);
