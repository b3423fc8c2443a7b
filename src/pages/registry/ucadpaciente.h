// The patient registration page (Tfcadpaciente): one patient of the session's
// QPaciente, opened by the patient search page in edit or insert state, with
// its inputs bound to the patient's fields. Saving posts and commits the
// patient; cancelling discards it; going back leaves it as typed. Insurance
// plans and cities can be added on the spot through prompt alerts
// (BTNCADCONVENIO -> EDTEMPDESC -> BTNSALVACONV, BTNCADCIDADE -> EDTEMPDESC ->
// BTNSALVACID); each is committed at once and becomes the patient's choice.
//
// The text inputs keep what the receptionist typed when the field refuses it
// (a birth date that is not a date, a text longer than its column): the page
// shows the typed text again and refuses to save with a message naming the
// field, and nothing is stored (see kept_text_edit.h).
//
// Threads: page, controls and handlers run on the worker thread that holds
// the session's lock; nothing here locks. Owned by its TIWApplication.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pages/registry/kept_text_edit.h"
#include "web/page/iw.h"

class Tfcadpaciente : public web::TIWAppForm {
 public:
  explicit Tfcadpaciente(web::TIWApplication* AOwner);
  std::string ClassName() const override { return "Tfcadpaciente"; }

  // ---- data-bound inputs, in tab order (fields of QPaciente) ----
  TKeptTextDBEdit* ednome;
  TKeptTextDBEdit* edprontuario;
  TKeptTextDBEdit* eddatanasc;
  TKeptTextDBEdit* edendereco;
  TKeptTextDBEdit* edbairro;
  web::TIWDBLookupComboBox* edcidade;
  TKeptTextDBEdit* edcep;
  TKeptTextDBEdit* edfone;
  TKeptTextDBEdit* edcelular;
  TKeptTextDBEdit* edemail;
  TKeptTextDBEdit* edprofissao;
  TKeptTextDBEdit* ednatural;
  TKeptTextDBEdit* edlocaltrab;
  TKeptTextDBEdit* edpai;
  TKeptTextDBEdit* edmae;
  TKeptTextDBEdit* edconjuge;
  TKeptTextDBEdit* edacompanhante;
  TKeptTextDBEdit* edindicado;
  web::TIWDBLookupComboBox* edconvenio;
  web::TIWDBComboBox* edsexo;

  // ---- other controls ----
  web::TIWDBLabel* LBEMP;
  web::TIWDBLabel* LBIDADE;
  web::TIWButton* BTNVOLTAR;
  web::TIWEdit* EDCOD;
  web::TIWButton* btnsalvar;
  web::TIWButton* btncancelar;
  web::TIWButton* BTNCADCIDADE;
  web::TIWButton* BTNCADCONVENIO;
  web::TIWEdit* EDTEMPDESC;
  web::TIWButton* BTNSALVACONV;
  web::TIWButton* BTNSALVACID;
  // The same-patient warning before saving: "Salvar mesmo assim" writes "1"
  // into EDCONFIRMAIGUAL and saves again; BTNABREIGUAL leaves this record
  // unsaved and opens the patient the warning named.
  web::TIWEdit* EDCONFIRMAIGUAL;
  web::TIWButton* BTNABREIGUAL;

  // Called with the stored name after a save, before the page is released
  // (the patient search page that opened this one sets it).
  std::function<void(const std::string&)> AoSalvar;

  // ---- handlers ----
  void btnsalvarClick(web::TObject* Sender);
  void btncancelarClick(web::TObject* Sender);
  void BTNVOLTARClick(web::TObject* Sender);
  void eddatanascAsyncExit(web::TObject* Sender, web::TStringList* EventParams);
  void BTNCADCIDADEAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  void BTNCADCONVENIOAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  void BTNSALVACONVAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  void BTNSALVACIDAsyncClick(web::TObject* Sender, web::TStringList* EventParams);
  void BTNABREIGUALClick(web::TObject* Sender);

 private:
  // The text inputs, for the checks before saving.
  std::vector<TKeptTextDBEdit*> textos_;
  // The patient named by the last same-patient warning (0: none).
  int igual_ = 0;
  // Throws rtl::Error naming the first input whose typed text its field refused.
  void ConfereDigitados() const;
  // A plan or city chosen or just added: the patient's `campo` gets `codigo`,
  // the list is drawn again and `script` marks it as changed in the browser.
  void EscolheNaFicha(web::TIWControl* lista, const char* campo, int codigo, const char* script);
  // The description typed into the prompt, checked against the column width
  // `largura` of the table that receives it; when refused, nothing, and the
  // reply shows the refusal.
  std::optional<std::string> DescricaoDigitada(const std::string& oque, int largura);
};
