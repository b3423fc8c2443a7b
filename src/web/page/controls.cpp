/*
 * Renders the plain controls as HTML, fills each control's ControlState, and stores what the
 * browser posts back for the inputs. Each RenderHTML writes the tag, the shared attributes,
 * maxlength and watch marker through TIWControl helpers, then the escaped text or caption. Each
 * FillState starts from the base state and adds the value, inner HTML or list structure. The combo
 * box posts its chosen item's index, which StorePostedValue checks against Items.
 */
#include "web/page/controls.h"

#include <stdexcept>

#include "web/common/escape.h"
#include "web/page/html_util.h"

namespace web {

// ---- TIWTextControl ----

void TIWTextControl::FillState(ControlState& state) const {
  TIWControl::FillState(state);
  state.has_value = true;
  state.value = Text;
  state.readonly = ReadOnly;
}

// ---- TIWEdit ----

void TIWEdit::RenderHTML(std::string& out, const RenderContext& ctx) {
  out += PasswordPrompt ? "<input type=\"password\"" : "<input type=\"text\"";
  AppendCommonAttributes(out, ctx, "input", true, !Enabled);
  out += " value=\"";
  // Escaping keeps a quote in Text from ending the value attribute early.
  AppendHtmlEscaped(out, Text);
  out.push_back('"');
  // The edit has no column limit, so 0 goes in that place and MaxLength 0 falls back to
  // kDefaultInputMaxLength.
  AppendMaxLength(out, MaxLength, 0, kDefaultInputMaxLength);
  if (ReadOnly) out += " readonly";
  AppendWatch(out, SubmitOnAsyncEvent);
  out.push_back('>');
}

// ---- TIWButton ----

void TIWButton::RenderHTML(std::string& out, const RenderContext& ctx) {
  out += "<input type=\"button\"";
  AppendCommonAttributes(out, ctx, "input", true, !Enabled);
  out += " value=\"";
  AppendHtmlEscaped(out, Caption);
  out += "\">";
}

void TIWButton::FillState(ControlState& state) const {
  TIWControl::FillState(state);
  state.has_value = true;
  state.value = Caption;
}

// ---- TIWCaptionControl ----

void TIWCaptionControl::FillState(ControlState& state) const {
  TIWControl::FillState(state);
  state.has_inner = true;
  // The inner HTML matches what AppendCaption writes, so an update from state shows the same
  // caption as the first render.
  state.inner = RawText ? Caption : HtmlEscape(Caption);
}

void TIWCaptionControl::AppendCaption(std::string& out) const {
  if (RawText) {
    out += Caption;
  } else {
    AppendHtmlEscaped(out, Caption);
  }
}

// ---- TIWLabel ----

void TIWLabel::RenderHTML(std::string& out, const RenderContext& ctx) {
  out += "<span";
  AppendCommonAttributes(out, ctx, "span", false, false);
  out.push_back('>');
  AppendCaption(out);
  out += "</span>";
}

// ---- TIWLink ----

void TIWLink::RenderHTML(std::string& out, const RenderContext& ctx) {
  out += "<a href=\"#\"";
  AppendCommonAttributes(out, ctx, "a", false, false);
  if (!Enabled) out += " aria-disabled=\"true\" data-iw-disabled=\"1\"";
  if (Underline) out += " data-iw-underline=\"1\"";
  out.push_back('>');
  AppendCaption(out);
  out += "</a>";
}

// ---- TIWMemo ----

void TIWMemo::RenderHTML(std::string& out, const RenderContext& ctx) {
  out += "<textarea";
  AppendCommonAttributes(out, ctx, "textarea", true, !Enabled);
  AppendMaxLength(out, MaxLength, 0, kDefaultMemoMaxLength);
  if (ReadOnly) out += " readonly";
  AppendWatch(out, SubmitOnAsyncEvent);
  // A line break right after the start tag is dropped by the browser, so one
  // is written to keep a text that starts with a line break intact.
  out += ">\n";
  AppendHtmlEscaped(out, Text);
  out += "</textarea>";
}

// ---- TIWComboBox ----

std::string TIWComboBox::Text() const {
  // An index outside Items, such as the default -1, yields an empty string instead of reading past
  // the list.
  if (ItemIndex < 0 || ItemIndex >= Items.Count()) return std::string();
  return Items[ItemIndex];
}

void TIWComboBox::RenderHTML(std::string& out, const RenderContext& ctx) {
  out += "<select";
  AppendCommonAttributes(out, ctx, "select", true, !Enabled);
  AppendWatch(out, SubmitOnAsyncEvent);
  out.push_back('>');
  bool none = ItemIndex < 0 || ItemIndex >= Items.Count();
  // The no-selection option is written when selection is optional or when nothing valid is chosen,
  // so with RequireSelection and ItemIndex -1 the select still has an option shown as selected.
  if (!RequireSelection || none) {
    AppendOption(out, "", none, NoSelectionText);
  }
  for (int i = 0; i < Items.Count(); ++i)
    AppendOption(out, std::to_string(i), i == ItemIndex, Items[i]);
  out += "</select>";
}

void TIWComboBox::FillState(ControlState& state) const {
  TIWControl::FillState(state);
  state.has_value = true;
  state.value =
      (ItemIndex < 0 || ItemIndex >= Items.Count()) ? std::string() : std::to_string(ItemIndex);
  // RequireSelection (as 0 or 1), the no-selection text and each item after a \x1f separator, e.g.
  // "1-- No Selection --\x1fA\x1fB", so a change to any of them changes the structure.
  state.structure = std::to_string(RequireSelection) + NoSelectionText;
  for (const auto& item : Items) {
    state.structure += '\x1f';
    state.structure += item;
  }
}

void TIWComboBox::StorePostedValue(const std::string& value) {
  // The empty value comes from the no-selection option and clears the choice.
  if (value.empty()) {
    ItemIndex = -1;
    return;
  }
  int index = -1;
  // At most nine digits keeps std::stoi within int range; a sign or any other character also
  // fails.
  bool digits = value.size() <= 9;
  for (char c : value) digits = digits && c >= '0' && c <= '9';
  if (digits) index = std::stoi(value);
  // Nothing is stored on a bad index; ItemIndex keeps its old value.
  if (!digits || index >= Items.Count()) {
    throw std::invalid_argument("Opção inválida na lista " + HTMLName() + ".");
  }
  ItemIndex = index;
}

}  // namespace web
