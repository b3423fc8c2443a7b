/*
 * A data-bound edit that keeps text its field refused. A conversion or column-length error while
 * storing the posted value is remembered with its reason. The edit then renders and reports the
 * typed text instead of the field's, and Refusal() gives the message for the page.
 */
#include "pages/registry/kept_text_edit.h"

#include <utility>

#include "db/error.h"
#include "rtl/error.h"

std::string TKeptTextDBEdit::Refusal() const {
  if (!refused_) return {};
  std::string message = Caption.empty() ? HTMLName() : Caption;
  message += ": ";
  message += reason_;
  if (!message.empty() && message.back() != '.') message += '.';
  return message;
}

void TKeptTextDBEdit::ClearRefusal() {
  refused_ = false;
  typed_.clear();
  reason_.clear();
}

void TKeptTextDBEdit::StorePostedValue(const std::string& value) {
  try {
    web::TIWDBEdit::StorePostedValue(value);
    // A successful store drops any earlier refusal.
    ClearRefusal();
  } catch (const rtl::ConvertError& e) {  // not a number, date or time
    refused_ = true;
    typed_ = value;
    reason_ = e.what();
  } catch (const db::DataSetError& e) {  // longer than the column
    refused_ = true;
    typed_ = value;
    reason_ = e.what();
  }
}

void TKeptTextDBEdit::RenderHTML(std::string& out, const web::RenderContext& ctx) {
  if (!refused_) {
    web::TIWDBEdit::RenderHTML(out, ctx);
    return;
  }
  // Rendered as an unbound edit holding the typed text; the binding is put
  // back whatever happens.
  struct Restore {
    TKeptTextDBEdit& edit;
    std::string field;
    std::string text;
    ~Restore() {
      edit.DataField = std::move(field);
      edit.Text = std::move(text);
    }
  } restore{*this, std::move(DataField), std::move(Text)};
  // With DataField cleared, the base class renders Text, which holds the typed value, instead of
  // the field's value.
  DataField.clear();
  Text = typed_;
  web::TIWDBEdit::RenderHTML(out, ctx);
}

void TKeptTextDBEdit::FillState(web::ControlState& state) const {
  web::TIWDBEdit::FillState(state);
  // The state carries the typed text so that the field's value does not replace it.
  if (refused_) state.value = typed_;
}
