// The doctor list page (Tfpesqmedicos): every doctor of the session's
// QMedicos as a table row (code, name, phone, fee, a details button). The
// agenda page's doctors button creates it; BTNVOLTAR releases it. The rows'
// button (setaMedico) and the search input act in the browser only: the
// template filters the table and shows the chosen doctor's data in a dialog.
//
// Threads: page and handlers run on the worker thread that holds the
// session's lock; nothing here locks. Owned by its TIWApplication.
#pragma once

#include <string>

#include "web/page/iw.h"

class Tfpesqmedicos : public web::TIWAppForm {
 public:
  explicit Tfpesqmedicos(web::TIWApplication* AOwner);
  std::string ClassName() const override { return "Tfpesqmedicos"; }

  web::TIWDBLabel* LBEMP;
  web::TIWLabel* lbtitulo;
  web::TIWEdit* EDPESQUISA;
  web::TIWButton* BTNVOLTAR;

  void IWAppFormCreate() override;
  void IWTemplateProcessorHTML1UnknownTag(const std::string& AName, std::string& VValue);
  void BTNVOLTARClick(web::TObject* Sender);
};
