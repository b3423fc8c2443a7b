/*
 * Renders the data-bound controls from the current row of their DataBinding and writes posted text
 * back to the bound field. The shared input base decides the shown text (the field's when bound,
 * else its own Text), whether the control is read-only and the column's length; each RenderHTML
 * and FillState reads through those helpers, so the first render and later state updates agree.
 * The combo boxes check a posted choice against their list before handing it to the base, which
 * writes only changed text and only when editable. The grid renders a block of rows around the
 * current record.
 */
#include "web/page/db_controls.h"

#include <algorithm>
#include <stdexcept>

#include "web/common/escape.h"
#include "web/page/html_util.h"

namespace web {

namespace {

std::string FieldTextOf(const DataBindingPtr& source, const std::string& field) {
  // An unbound control, an empty field name or a closed dataset all read as "" without asking the
  // binding for a field.
  if (!source || field.empty() || !source->Active()) return std::string();
  return source->FieldText(field);
}

}  // namespace

// ---- TIWDBLabel ----

std::string TIWDBLabel::Text() const {
  return FieldTextOf(DataSource, DataField);
}

void TIWDBLabel::RenderHTML(std::string& out, const RenderContext& ctx) {
  out += "<span";
  AppendCommonAttributes(out, ctx, "span", false, false);
  out.push_back('>');
  // RawText puts the field's text into the page unescaped, so a stored value is read as markup.
  if (RawText) {
    out += Text();
  } else {
    AppendHtmlEscaped(out, Text());
  }
  out += "</span>";
}

void TIWDBLabel::FillState(ControlState& state) const {
  TIWControl::FillState(state);
  state.has_inner = true;
  state.inner = RawText ? Text() : HtmlEscape(Text());
}

// ---- TIWDBInputControl ----

std::string TIWDBInputControl::CurrentText() const {
  // Unbound, the control shows its own Text; bound, Text is ignored even if set.
  if (!Bound()) return Text;
  return FieldTextOf(DataSource, DataField);
}

int TIWDBInputControl::ColumnMaxLength() const {
  // A closed dataset gives 0, the same as a column with no limit.
  if (!Bound() || !DataSource->Active()) return 0;
  return DataSource->FieldMaxLength(DataField);
}

bool TIWDBInputControl::EffectiveReadOnly() const {
  if (ReadOnly) return true;
  // With AutoEditable a bound control is editable only while its dataset is editing or inserting;
  // closed or browsing makes it read-only. ReadOnly wins over both.
  if (AutoEditable && Bound()) return !DataSource->Active() || DataSource->Browsing();
  return false;
}

void TIWDBInputControl::StorePostedValue(const std::string& value) {
  if (!Bound()) {
    Text = value;
    return;
  }
  // A control the user cannot edit keeps its field as it is.
  if (EffectiveReadOnly()) return;
  std::string current = FieldTextOf(DataSource, DataField);
  // An unchanged post returns here, so it never puts a browsing dataset into edit state through
  // SetFieldText.
  if (value == current) return;
  // SetFieldText may throw for text that does not fit the field; the exception passes to the
  // caller.
  DataSource->SetFieldText(DataField, value);
}

// ---- TIWDBEdit ----

void TIWDBEdit::RenderHTML(std::string& out, const RenderContext& ctx) {
  out += PasswordPrompt ? "<input type=\"password\"" : "<input type=\"text\"";
  AppendCommonAttributes(out, ctx, "input", true, !Enabled);
  out += " value=\"";
  AppendHtmlEscaped(out, CurrentText());
  out.push_back('"');
  // The column's length is passed with MaxLength and the default, so a bound edit can be limited
  // by its field's size.
  AppendMaxLength(out, MaxLength, ColumnMaxLength(), kDefaultInputMaxLength);
  if (EffectiveReadOnly()) out += " readonly";
  AppendWatch(out, SubmitOnAsyncEvent);
  out.push_back('>');
}

void TIWDBEdit::FillState(ControlState& state) const {
  TIWControl::FillState(state);
  state.has_value = true;
  state.value = CurrentText();
  state.readonly = EffectiveReadOnly();
}

// ---- TIWDBMemo ----

void TIWDBMemo::RenderHTML(std::string& out, const RenderContext& ctx) {
  out += "<textarea";
  AppendCommonAttributes(out, ctx, "textarea", true, !Enabled);
  AppendMaxLength(out, MaxLength, ColumnMaxLength(), kDefaultMemoMaxLength);
  if (EffectiveReadOnly()) out += " readonly";
  AppendWatch(out, SubmitOnAsyncEvent);
  // As in the plain memo, the newline keeps a text that begins with a line break intact.
  out += ">\n";
  AppendHtmlEscaped(out, CurrentText());
  out += "</textarea>";
}

void TIWDBMemo::FillState(ControlState& state) const {
  TIWControl::FillState(state);
  state.has_value = true;
  state.value = CurrentText();
  state.readonly = EffectiveReadOnly();
}

// ---- TIWDBLookupComboBox ----

bool TIWDBLookupComboBox::ListEmpty() const {
  // No list source, a closed one or one without rows all count as empty.
  return !ListSource || !ListSource->Active() || ListSource->RecordCount() <= 0;
}

void TIWDBLookupComboBox::RenderHTML(std::string& out, const RenderContext& ctx) {
  // A select has no read-only state, so a read-only lookup is rendered disabled; with
  // DisableWhenEmpty an empty list disables it too.
  bool disabled = !Enabled || EffectiveReadOnly() || (DisableWhenEmpty && ListEmpty());
  out += "<select";
  AppendCommonAttributes(out, ctx, "select", true, disabled);
  AppendWatch(out, SubmitOnAsyncEvent);
  out.push_back('>');
  std::string current = CurrentText();
  // Rows are built apart because the no-selection option comes first, but whether it is selected
  // is known only after every key is compared.
  std::string options;
  bool found = false;
  if (!ListEmpty()) {
    int count = ListSource->RecordCount();
    for (int r = 1; r <= count; ++r) {
      std::string key = ListSource->FieldTextAt(r, KeyField);
      // Only the first row whose key equals the current text is selected, so duplicate keys never
      // give two selected options; an empty current text selects none.
      const bool selected = !found && !current.empty() && key == current;
      if (selected) found = true;
      AppendOption(options, key, selected, ListSource->FieldTextAt(r, ListField));
    }
  }
  // When no key matched, e.g. the field holds a key missing from the list, the no-selection option
  // is selected.
  AppendOption(out, "", !found, NoSelectionText);
  out += options;
  out += "</select>";
}

void TIWDBLookupComboBox::FillState(ControlState& state) const {
  TIWControl::FillState(state);
  // Same disabled test as RenderHTML, so an update enables and disables the select the same way.
  state.enabled = Enabled && !EffectiveReadOnly() && !(DisableWhenEmpty && ListEmpty());
  state.has_value = true;
  std::string current = CurrentText();
  state.structure = NoSelectionText;
  bool found = false;
  if (!ListEmpty()) {
    int count = ListSource->RecordCount();
    for (int r = 1; r <= count; ++r) {
      std::string key = ListSource->FieldTextAt(r, KeyField);
      if (!found && !current.empty() && key == current) found = true;
      // Each row adds \x1f, its key, \x1e and its display text, e.g. keys 1 and 2 named A and B
      // give NoSelectionText+"\x1f1\x1eA\x1f2\x1eB".
      state.structure += '\x1f';
      state.structure += key;
      state.structure += '\x1e';
      state.structure += ListSource->FieldTextAt(r, ListField);
    }
  }
  // A current text with no matching key reports as "", the same no-selection the rendered select
  // shows.
  state.value = found ? current : std::string();
}

void TIWDBLookupComboBox::StorePostedValue(const std::string& value) {
  // The empty value skips the list check but still reaches the base, which writes "" to a bound
  // field that holds something else.
  if (!value.empty()) {
    bool known = false;
    if (!ListEmpty()) {
      int count = ListSource->RecordCount();
      for (int r = 1; r <= count && !known; ++r)
        known = ListSource->FieldTextAt(r, KeyField) == value;
    }
    // A key found in no row throws before anything is written.
    if (!known) throw std::invalid_argument("Opção inválida na lista " + HTMLName() + ".");
  }
  TIWDBInputControl::StorePostedValue(value);
}

// ---- TIWDBComboBox ----

void TIWDBComboBox::RenderHTML(std::string& out, const RenderContext& ctx) {
  bool disabled = !Enabled || EffectiveReadOnly();
  out += "<select";
  AppendCommonAttributes(out, ctx, "select", true, disabled);
  AppendWatch(out, SubmitOnAsyncEvent);
  out.push_back('>');
  std::string current = CurrentText();
  // An empty text never selects an item, even if Items holds an empty string.
  int selected = current.empty() ? -1 : Items.IndexOf(current);
  AppendOption(out, "", selected < 0, NoSelectionText);
  // Value and label are both the item's text, so the posted value is the text stored into the
  // field.
  for (int i = 0; i < Items.Count(); ++i) AppendOption(out, Items[i], i == selected, Items[i]);
  out += "</select>";
}

void TIWDBComboBox::FillState(ControlState& state) const {
  TIWControl::FillState(state);
  state.enabled = Enabled && !EffectiveReadOnly();
  state.has_value = true;
  std::string current = CurrentText();
  state.value = (!current.empty() && Items.IndexOf(current) >= 0) ? current : std::string();
  state.structure = NoSelectionText;
  for (const auto& item : Items) {
    state.structure += '\x1f';
    state.structure += item;
  }
}

void TIWDBComboBox::StorePostedValue(const std::string& value) {
  if (!value.empty() && Items.IndexOf(value) < 0) {
    throw std::invalid_argument("Opção inválida na lista " + HTMLName() + ".");
  }
  TIWDBInputControl::StorePostedValue(value);
}

// ---- TIWDBGrid ----

TIWDBGridColumn& TIWDBGrid::AddColumn(const std::string& data_field, const std::string& title,
                                      int title_width) {
  TIWDBGridColumn column;
  column.DataField = data_field;
  column.Title = title;
  column.TitleWidth = title_width;
  // The returned reference points into Columns; a later AddColumn that grows the vector can
  // invalidate it.
  Columns.push_back(column);
  return Columns.back();
}

void TIWDBGrid::RenderHTML(std::string& out, const RenderContext& ctx) {
  out += "<div";
  AppendCommonAttributes(out, ctx, "div", false, false);
  out += "><table id=\"TBL";
  out += HTMLName();
  out += "\" border=\"" + std::to_string(BorderSize) + "\" cellpadding=\"" +
         std::to_string(CellPadding) + "\" cellspacing=\"" + std::to_string(CellSpacing) + "\">";
  if (ShowTitles) {
    out += "<thead><tr>";
    for (const auto& column : Columns) {
      out += "<th style=\"text-align:center;";
      if (column.TitleWidth > 0) out += "width:" + std::to_string(column.TitleWidth) + "px;";
      out += "\">";
      // TitleRawText defaults to true, so titles go out as HTML unless it is turned off.
      if (column.TitleRawText) {
        out += column.Title;
      } else {
        AppendHtmlEscaped(out, column.Title);
      }
      out += "</th>";
    }
    out += "</tr></thead>";
  }
  out += "<tbody>";
  if (DataSource && DataSource->Active()) {
    int count = DataSource->RecordCount();
    int first = 1, last = count;
    if (RowLimit > 0 && count > 0) {
      // RecNo 0 or past the end is clamped, so the first or last block is shown.
      int current = std::clamp(DataSource->RecNo(), 1, count);
      // E.g. RowLimit 10, 25 rows: RecNo 14 gives rows 11 to 20, RecNo 23 gives 21 to 25.
      first = ((current - 1) / RowLimit) * RowLimit + 1;
      last = std::min(count, first + RowLimit - 1);
    }
    for (int r = first; r <= last; ++r) {
      out += "<tr>";
      for (const auto& column : Columns) {
        out += "<td style=\"text-align:left;vertical-align:middle;white-space:nowrap\">";
        // Cell texts are escaped in every case; only titles may be raw.
        AppendHtmlEscaped(out, DataSource->FieldTextAt(r, column.DataField));
        out += "</td>";
      }
      out += "</tr>";
    }
  }
  out += "</tbody></table></div>";
}

void TIWDBGrid::FillState(ControlState& state) const {
  TIWControl::FillState(state);
}

}  // namespace web
