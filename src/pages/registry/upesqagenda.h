// The day agenda list page (Tfpesqagenda): the time slots of the session's
// current day agenda (QAgendamento) as table rows, read from
// QSpHoraAgendamento, under the title "Agenda <date> - <doctor>". The agenda
// page's agenda button positions today's day agenda of doctor 1 with
// AbreAgendaDoDia and then creates this page; BTNVOLTAR releases it.
//
// One chooser serves the list and the day sheet: the date typed in
// EDDATALISTA and the doctor chosen in CBMEDLISTA (its last item, "Todos os
// médicos", only for the sheet). BTNMOSTRALISTA shows that day agenda;
// BTNFOLHADIA makes the day sheet of that day and doctor (or all).
//
// The rows' buttons (registry.js setaProd): the trash icon cancels the
// appointment after a confirmation (BTNDESMARCALISTA, the slot's code in
// EDCODLISTA); the "+" icon opens the agenda page on that doctor, day and
// time with the booking dialog open (BTNMARCARLISTA).
//
// The class is split over files, one job each:
//   upesqagenda.cpp        controls, creation, the chooser, the rows
//   upesqagenda_acoes.cpp  the rows' trash and "+" icons
//   upesqagenda_folha.cpp  the day sheet (BTNFOLHADIA)
//
// Threads: page and handlers run on the worker thread that holds the
// session's lock; nothing here locks. Owned by its TIWApplication.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/time_slot.h"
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
  // --- the chooser: any day and doctor
  web::TIWEdit* EDDATALISTA;
  web::TIWComboBox* CBMEDLISTA;
  web::TIWButton* BTNMOSTRALISTA;
  std::vector<int> doctor_codes_;  // CBMEDLISTA's items' doctors, in order; 0 for all
  // --- end the chooser

  void IWAppFormCreate() override;
  void IWTemplateProcessorHTML1UnknownTag(const std::string& AName, std::string& VValue);
  void BTNVOLTARClick(web::TObject* Sender);
  void BTNMOSTRALISTAClick(web::TObject* Sender);

  // ---- the rows' icons (upesqagenda_acoes.cpp) ----
  web::TIWEdit* EDCODLISTA;  // the slot's code, put there by the row's button
  web::TIWButton* BTNDESMARCALISTA;
  web::TIWButton* BTNMARCARLISTA;
  void CriaAcoesDaLista();
  void BTNDESMARCALISTAClick(web::TObject* Sender);
  void BTNMARCARLISTAClick(web::TObject* Sender);

  // ---- the day sheet (upesqagenda_folha.cpp) ----
  // BTNFOLHADIA makes /pdf/dia-<date>-<doctor or todos>.pdf for the
  // chooser's day and doctor and shows it in the "Imprimir" window.
  web::TIWButton* BTNFOLHADIA;
  web::TIWModalWindow* IWModalWindow1;
  void CriaFolhaDoDia();
  void BTNFOLHADIAAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  // "Enviar para a impressora" of the "Imprimir" window clicks BTNFOLHAIMPRIME:
  // the sheet the window shows goes to the print queue (day_sheet_printer.cpp).
  web::TIWButton* BTNFOLHAIMPRIME;
  void CriaEnvioDaFolha();
  void BTNFOLHAIMPRIMEAsyncClick(web::TObject* Sender, web::TStringList* EventParams);

 private:
  // The date field and the doctor choice show the current day agenda.
  void ShowChoice();
  std::optional<printing::DaySheetRequest> folha_mostrada_;  // the sheet the window shows
  // The chooser's doctor: a code, nothing for "Todos os médicos"; throws
  // when no item is chosen.
  std::optional<int> ChosenDoctor() const;
  // The slot of the listed day whose code the browser put in EDCODLISTA
  // (checked: a whole number, an existing slot with a time, of the listed
  // day agenda).
  data::SlotRow SlotFromBrowser();
  // Reads the listed day agenda's slots again (after a change).
  void RefreshRows();
};

// Makes the day agenda of doctor `CodMedico` on `Dia` the session's current
// one (the session's Agendamento: found, or created and committed) and opens
// its time slots in QSpHoraAgendamento afresh, so the list shows them as they
// stand now. Runs on the request's thread (uses UserSession()).
void AbreAgendaDoDia(int CodMedico, rtl::TDateTime Dia);
