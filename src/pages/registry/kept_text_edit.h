// TKeptTextDBEdit: a data-bound edit that keeps what the user typed when its
// field refuses it.
//
// The plain data-bound edit writes the posted text into its field; a text the
// field refuses (not a date, not a time, longer than the column) throws, which
// stops the framework from storing the values posted after it and shows the
// field's old value again, so what the receptionist typed is lost. This edit
// catches the refusal instead: it remembers the typed text and the field's
// message, renders the typed text, and lets the page refuse its action with
// Refusal(). A later accepted text (or the same text as the field) clears it.
//
// Used only on the worker thread that holds the session's lock, like every
// control; owned by its page.
#pragma once

#include <string>

#include "web/page/db_controls.h"

class TKeptTextDBEdit : public web::TIWDBEdit {
 public:
  // `Caption` names the input in messages ("Data de nascimento").
  TKeptTextDBEdit(web::TIWAppForm* AOwner, const std::string& AName, std::string Caption)
      : web::TIWDBEdit(AOwner, AName), Caption(std::move(Caption)) {
    InputName = this->Caption;
  }

  std::string Caption;

  // True while the last posted text was refused by the field.
  bool Refused() const { return refused_; }
  // The typed text that the field refused ("" when none).
  const std::string& RefusedText() const { return typed_; }
  // A message for the receptionist naming the input, e.g.
  // "Data de nascimento: '31/02/2020' não é uma data válida."; "" when none.
  std::string Refusal() const;
  // Forgets a refused text (the field's value shows again).
  void ClearRefusal();

  void StorePostedValue(const std::string& value) override;
  void RenderHTML(std::string& out, const web::RenderContext& ctx) override;
  void FillState(web::ControlState& state) const override;

 protected:
  ~TKeptTextDBEdit() override = default;

 private:
  bool refused_ = false;
  std::string typed_;
  std::string reason_;
};
