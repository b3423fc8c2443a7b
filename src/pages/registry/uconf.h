// The settings page (Tfconf): the first and last hour of the working day and
// the days of the week the clinic works, bound to the session's settings
// record Qconf. BTNVOLTAR takes typed hours into the
// session only (the calendar of this session uses them; the database keeps its
// row); BTNSALVAR also stores them in CONFIGURACOES, so new sessions start with
// them. A start that is not before the end is refused when saving, and so
// is a week without a working day; a text that is not a time is refused
// with the typed text kept on the page.
//
// Threads: page and handlers run on the worker thread that holds the
// session's lock; nothing here locks. Owned by its TIWApplication.
#pragma once

#include <string>

#include "pages/registry/kept_text_edit.h"
#include "web/page/iw.h"

class Tfconf : public web::TIWAppForm {
 public:
  explicit Tfconf(web::TIWApplication* AOwner);
  std::string ClassName() const override { return "Tfconf"; }

  web::TIWDBLabel* LBEMP;
  web::TIWButton* BTNVOLTAR;
  TKeptTextDBEdit* edhorai;
  TKeptTextDBEdit* edhoraf;
  // The days of the week the clinic works (working_days.h), kept by the
  // page's day boxes.
  TKeptTextDBEdit* EDDIAS;
  web::TIWButton* BTNSALVAR;

  void BTNVOLTARClick(web::TObject* Sender);
  void BTNSALVARClick(web::TObject* Sender);

 private:
  // Throws pages::Refusal naming the first input whose text is not a time.
  void ConfereDigitados() const;
};
