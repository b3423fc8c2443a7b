// The agenda page (Tfprincipal): the main page of every session. It shows the
// clinic's name and one doctor's calendar, and it is where a receptionist
// books an appointment (choose a time, find the patient, set plan, kind and
// fee, save), opens an appointment's details, switches to another doctor's
// calendar and prints an appointment's record sheet.
//
// The class is split over several files, one job each:
//   uprincipal.cpp       controls, settings, creation and show, memoobsHTMLTag, PesqPac
//   calendar_script.cpp  AbreAgenda and MinparaHora (the FullCalendar set-up script)
//   booking.cpp          btnjanpac, btnpesqpac, btncadagenda, BTNSALVAAGENDA handlers
//   details.cpp          appointment details, doctor picker, paging of the patient grid
//   state_buttons.cpp  arrival, consultation, done, missed, cancel (nothing deleted)
//   booking_rules.cpp    checks of every booking step, the double-booking guard
//   appointment_move.cpp rescheduling (Remarcar, drag)
//   printing.cpp         btnimprimir, btnenviaimpressao (record sheet, printing program)
//   whatsapp_details.cpp BTNLINKWHATSAPP (the details dialog's WhatsApp link)
//   live_calendar.cpp    BTNATUALIZAAG (the calendar's events again, after another desk's change)
//   navigation.cpp       BTNAGENDA, BTNpacientes/LKPACI, btnmedicos, BTNCONF (registry pages)
//   walk_in.cpp          the walk-in patient form of the search dialog (BTNNOVOPACAG...)
// The texts the handlers send (scripts, HTML) are built by the pure functions
// of agenda_scripts.h.
//
// Threads: the page, its controls, its query QPesqPac and all its handlers run
// on the worker thread that holds the session's lock (one request of a session
// at a time), so nothing here locks. The page is owned by its TIWApplication,
// which destroys it before the session's data module.
#pragma once

#include <string>
#include <vector>

#include "db/dataset.h"
#include "db/datasource.h"
#include "web/page/iw.h"

class TIWUserSession;

class Tfprincipal : public web::TIWAppForm {
 public:
  explicit Tfprincipal(web::TIWApplication* AOwner);
  ~Tfprincipal() override;
  std::string ClassName() const override { return "Tfprincipal"; }

  // ---- controls, in the order of the page's resource ----
  web::TIWDBLabel* lbemp;
  web::TIWButton* BTNAGENDA;
  web::TIWButton* BTNpacientes;
  web::TIWButton* btnpesqmedico;
  web::TIWEdit* dataag;
  web::TIWEdit* horaag;
  web::TIWDBMemo* memoobs;
  web::TIWDBGrid* GRIDPESQPAC;
  web::TIWEdit* edpesqpac;
  web::TIWButton* btnjanpac;
  web::TIWButton* btnpesqpac;
  web::TIWButton* btnant;
  web::TIWButton* btnprox;
  web::TIWLabel* LBPESQPAC;
  web::TIWButton* btncadagenda;
  web::TIWLabel* LBTBLMED;
  web::TIWButton* BTNABREAG;
  web::TIWEdit* EDCODMEDAG;
  web::TIWEdit* EDCODPAC;
  web::TIWDBLookupComboBox* LKCONVENIO;
  web::TIWDBLookupComboBox* LKTIPO;
  web::TIWButton* BTNSALVAAGENDA;
  web::TIWButton* BTNCONF;
  web::TIWEdit* EDCOD;
  web::TIWButton* BTNMOSTRAAG;
  web::TIWButton* btnimprimir;
  web::TIWDBEdit* EDVALOR;
  web::TIWButton* btnmedicos;
  web::TIWLink* LKPACI;
  web::TIWButton* btnenviaimpressao;
  // --- appointment life
  // What the receptionist confirmed as an overbooking on purpose (set by
  // the browser's confirmaEncaixe; see booking_rules.h).
  web::TIWEdit* EDENCAIXE;
  // The date of a closed day the receptionist confirmed booking on (set by
  // the browser's confirmaDiaFechado; see btnjanpac).
  web::TIWEdit* EDDIAFECHADO;
  // The details dialog's observations and state, and the state change
  // (state_buttons.cpp): EDESTADO holds the new state, EDCOD the code.
  web::TIWLabel* AGOBS;
  web::TIWLabel* AGESTADO;
  // The states of the calendar's events as JSON (set by AbreAgenda).
  web::TIWLabel* LBESTADOS;
  web::TIWEdit* EDESTADO;
  web::TIWButton* BTNMUDAESTADO;
  // The new date and time of a rescheduled appointment (EDCOD) and the
  // submit that moves it (appointment_move.cpp).
  web::TIWEdit* EDREMDATA;
  web::TIWEdit* EDREMHORA;
  web::TIWButton* BTNMOVEAG;
  // --- end appointment life
  // The patient's name and the date and time in the booking dialog's title
  // (#cadagenda-paciente, #cadagenda-horario): the browser writes them when
  // the patient is chosen; btncadagenda keeps them here too, so a page drawn
  // again with the dialog open (a refused save) still says them.
  web::TIWLabel* LBCADPACIENTE;
  web::TIWLabel* LBCADHORARIO;

  // ---- walk-in patient form in the search dialog (walk_in.cpp) ----
  web::TIWButton* BTNNOVOPACAG;  // "Novo paciente": opens the form
  web::TIWEdit* EDNOVONOME;
  web::TIWEdit* EDNOVOCEL;
  web::TIWEdit* EDNOVONASC;
  web::TIWComboBox* LKNOVOCONV;     // plans; item i is the plan novo_convenios_[i]
  web::TIWButton* BTNSALVANOVOPAC;  // saves the patient and goes on to the booking
  web::TIWEdit* EDNOVOCONFIRMA;     // "1": saved despite the same-patient warning

  // ---- components that are not controls ----
  // The patient search result, on the session's Db and TsPadrao.
  db::TIBQuery QPesqPac{"QPesqPac"};
  db::TDataSource DsPesqPac{"DsPesqPac", &QPesqPac};
  // Shows the record sheet ("Imprimir").
  web::TIWModalWindow* IWModalWindow1;

  // ---- page handlers ----
  void IWAppFormCreate() override;
  void IWAppFormShow() override;
  void memoobsHTMLTag(web::TObject* ASender, web::TIWHTMLTag* ATag);

  // Navigation (defined in navigation.cpp): each opens a registry page over
  // this one.
  void BTNAGENDAClick(web::TObject* Sender);
  void BTNpacientesClick(web::TObject* Sender);
  void btnmedicosClick(web::TObject* Sender);
  void BTNCONFClick(web::TObject* Sender);

  // Booking (booking.cpp).
  void btnjanpacAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  void btnpesqpacAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  // The rest of btnpesqpac after its pause: the statement and the result.
  void PesqPacAfterPause(const std::string& t);
  void btncadagendaAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  void BTNSALVAAGENDAClick(web::TObject* Sender);

  // Details, doctor picker and grid paging (details.cpp).
  void BTNMOSTRAAGAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  void btnpesqmedicoAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  void BTNABREAGClick(web::TObject* Sender);
  void btnantAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  void btnproxAsyncClick(web::TObject* Sender, web::TStringList* EventParams);

  // The constructor makes the controls one dialog at a time: the page's
  // header and links, the calendar, the patient search ("pesqpac"), the
  // booking ("cadagenda"), the doctor picker ("jn_pesqmedico"), the details
  // ("jn_mostraagenda"), printing, and the three below.
  void CriaCabecalho(TIWUserSession& s);
  void CriaCalendario();
  void CriaPesquisaPaciente(TIWUserSession& s);
  void CriaMarcacao(TIWUserSession& s);
  void CriaPesquisaMedico();
  void CriaDetalhes();
  void CriaImpressao();

  // Walk-in patient (walk_in.cpp).
  void CriaNovoPaciente();  // the form's controls, made by the constructor
  void BTNNOVOPACAGAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  void BTNSALVANOVOPACAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  // State changes: arrival, consultation, done, missed, cancelled
  // (state_buttons.cpp).
  void BTNMUDAESTADOAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  // Rescheduling ("Remarcar" or a drag; appointment_move.cpp).
  void BTNMOVEAGClick(web::TObject* Sender);

  // Printing (printing.cpp).
  void btnimprimirAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  void btnenviaimpressaoAsyncClick(web::TObject* Sender, web::TStringList* EventParams);

  // ---- "Confirmar por WhatsApp" in the details dialog (whatsapp_details.cpp) ----
  // When the dialog opens, whatsapp.js clicks BTNLINKWHATSAPP; the reply sets
  // the address of the link BTNWHATSAPP for the appointment in EDCOD, or
  // disables it with the reason.
  web::TIWButton* BTNLINKWHATSAPP;
  void CriaLinkWhatsApp();
  void BTNLINKWHATSAPPAsyncClick(web::TObject* Sender, web::TStringList* EventParams);

  // ---- the calendar kept live (live_calendar.cpp) ----
  // Another desk changed the shown doctor's appointments: the page puts the
  // doctor's code into EDAOVIVO and clicks BTNATUALIZAAG, whose reply hands
  // the calendar its events again.
  web::TIWEdit* EDAOVIVO;
  web::TIWButton* BTNATUALIZAAG;
  void CriaAgendaAoVivo();
  void BTNATUALIZAAGAsyncClick(web::TObject* Sender, web::TStringList* EventParams);

  // ---- methods used by the handlers ----
  // Runs "SELECT * FROM PACIENTES", Pesquisa (a WHERE line), "ORDER BY NOME"
  // in QPesqPac. The second form binds Padrao to the parameter :PADRAO that
  // the WHERE line names.
  void PesqPac(const std::string& Pesquisa);
  void PesqPac(const std::string& Pesquisa, const std::string& Padrao);
  // Opens the calendar of the doctor whose code is CodMedico (decimal text):
  // the doctor-name line and the calendar script go into the load-time script.
  // A text that is not a whole number throws before anything is added.
  void AbreAgenda(const std::string& CodMedico);
  // The calendar without a doctor (the database has none yet): no name, the
  // default slot length, no events.
  void AbreAgendaSemMedico();
  // Opens the calendar of the database's first doctor, or the calendar
  // without a doctor (false) when there is none.
  bool AbrePrimeiroMedico();
  // The booking under way belongs to the page instance (tab) that started
  // it (pending_booking.cpp): the step that starts one claims it; every step
  // that continues or saves it checks first, and a request of another tab,
  // or one naming another doctor, patient, date or time, throws and changes
  // nothing.
  void ClaimPendingBooking();
  void CheckPendingBooking();
  // A full submit of the owning tab that leaves the booking under way (a
  // refused or unconfirmed save) hands it to the page drawn after it, the
  // same tab's continuation: Keep... marks it, and the rendering of the
  // booking dialog (memoobsHTMLTag) claims it for the new page instance.
  void KeepPendingBookingInNextRendering();
  void PendingBookingRendered();

 private:
  // Scripts of the current asynchronous reply.
  void AddReplyScript(const std::string& script);

  std::string booking_owner_;  // page instance of the booking under way (see above)
  std::vector<int> novo_convenios_;  // plan codes of LKNOVOCONV's items, as last listed
  // Saves the walk-in patient typed in the form; throws pages::Refusal.
  void SalvaNovoPaciente();
  bool booking_follows_ = false;  // see KeepPendingBookingInNextRendering
  // The day (yyyy-mm-dd) an appointment was just moved to: the calendar
  // shows it until the browser reports being there (calendar_script.cpp).
  std::string calendar_moved_to_;
};

// The slot length text of a doctor's average consultation time in minutes:
// 30 -> "00:30:00", 125 -> "02:05:00", 6000 -> "100:00:00", -5 -> "00:-05:00".
std::string MinparaHora(int Minuto);
