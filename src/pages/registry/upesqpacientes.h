// The patient search page (Tfpesqpacientes): lists the patients whose name
// contains a typed text and leads to the registration page, for a listed
// patient (setaPaciente -> EDCOD -> btnalt) or for a new one (BTNCADPAC).
// The agenda page's patients button and link create it; BTNVOLTAR releases it.
// The search also runs as the receptionist types (BTNPESQDIGITA, clicked by
// busca_digitando.js): the rows come back in the reply, without a page load.
// After a save on the registration page the list is read again and a
// confirmation shows.
//
// The search text is matched by data::OpenPatientSearch and bound as a
// parameter. The rows of GRIDPESQ are built at every rendering from the
// page's own query QPacientes; the city and plan of each row are looked up
// once per distinct code within that rendering. A search lists at most
// data::kPatientSearchLimit patients; AVISOBUSCA (under the table) then says
// the list was cut.
//
// Threads: the page, its query and its handlers run on the worker thread that
// holds the session's lock; nothing here locks. The page is owned by its
// TIWApplication, which destroys it before the session's data module, so
// QPacientes never outlives the connection it runs on.
#pragma once

#include <string>

#include "db/dataset.h"
#include "web/page/iw.h"

class Tfpesqpacientes : public web::TIWAppForm {
 public:
  explicit Tfpesqpacientes(web::TIWApplication* AOwner);
  std::string ClassName() const override { return "Tfpesqpacientes"; }

  // ---- controls (placed by the template tags of the same names) ----
  web::TIWDBLabel* LBEMP;
  web::TIWLabel* lbtitulo;
  web::TIWEdit* EDPESQUISA;
  web::TIWButton* btnpesq;
  web::TIWEdit* EDCOD;
  web::TIWButton* btnalt;
  web::TIWButton* BTNCADPAC;
  web::TIWButton* BTNVOLTAR;
  web::TIWButton* BTNPESQDIGITA;  // the search as the receptionist types (asynchronous)

  // The page's own patient query, on the session's Db and TsPadrao; read only.
  db::TIBQuery QPacientes{"QPacientes"};

  // ---- handlers ----
  void IWAppFormCreate() override;
  void btnpesqClick(web::TObject* Sender);
  void BTNPESQDIGITAAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  void btnaltClick(web::TObject* Sender);
  void BTNCADPACClick(web::TObject* Sender);
  void BTNVOLTARClick(web::TObject* Sender);
  void EDPESQUISAHTMLTag(web::TObject* ASender, web::TIWHTMLTag* ATag);
  void IWTemplateProcessorHTML1UnknownTag(const std::string& AName, std::string& VValue);

  // Called by the registration page it opened once the patient `nome` is
  // saved: the list is read again (it shows the saved values) and the page
  // confirms the save when it shows.
  void PacienteSalvo(const std::string& nome);

 private:
  // Opens the session's QPaciente on the patient `codigo` in edit state (a
  // code without patient starts a new one), then shows the registration page.
  void AbreCadastro(int codigo);
  // The rows of the list, from QPacientes (empty when it is closed).
  std::string Linhas();
  // Shows a new registration page that reports its save to this page.
  void AbreRegistro();
};
