// web/page/db_controls.h: the data-bound controls.
//
// Each shows a field of the current row of its DataSource (a DataBinding,
// see data_binding.h) and, for inputs, writes the posted text back with
// DataBinding::SetFieldText when it differs from the field's current text
// (a browsing dataset is put into edit state by the binding first). Equal
// text writes nothing. A closed dataset shows as empty.
//
// AutoEditable (on by default): the control is read-only unless its dataset
// is being edited or inserted; pages that keep their inputs editable set it
// to false. A control without DataSource or DataField keeps its own Text.
//
// The grid shows RowLimit rows (0: all): the block of RowLimit rows that
// holds the current record (rows 1.., RowLimit+1.., ...). Its table element
// has the id "TBL" + the grid's id; Css goes to the wrapping element.
//
// Used only on the worker thread that holds the session's lock.
#pragma once

#include <string>
#include <vector>

#include "web/page/control.h"
#include "web/page/data_binding.h"

namespace web {

class TIWDBLabel : public TIWControl {
 public:
  TIWDBLabel(TIWAppForm* AOwner, const std::string& AName) : TIWControl(AOwner, AName) {
    HasTabOrder = false;
  }
  DataBindingPtr DataSource;
  std::string DataField;
  bool RawText = false;

  std::string Text() const;  // the field's text, "" when unbound or closed
  void RenderHTML(std::string& out, const RenderContext& ctx) override;
  void FillState(ControlState& state) const override;

 protected:
  ~TIWDBLabel() override = default;
};

// Shared by the data-bound inputs.
class TIWDBInputControl : public TIWControl {
 public:
  TIWDBInputControl(TIWAppForm* AOwner, const std::string& AName) : TIWControl(AOwner, AName) {}
  DataBindingPtr DataSource;
  std::string DataField;
  bool AutoEditable = true;
  bool ReadOnly = false;
  bool SubmitOnAsyncEvent = true;
  std::string Text;  // used only when no DataSource/DataField is set

  bool Bound() const { return DataSource && !DataField.empty(); }
  // The shown text: the field's text when bound (closed: ""), else Text.
  std::string CurrentText() const;
  bool EffectiveReadOnly() const;
  // The bound column's longest text (0: none known), for the maxlength.
  int ColumnMaxLength() const;
  bool AcceptsInput() const override { return true; }
  void StorePostedValue(const std::string& value) override;

 protected:
  ~TIWDBInputControl() override = default;
};

class TIWDBEdit : public TIWDBInputControl {
 public:
  TIWDBEdit(TIWAppForm* AOwner, const std::string& AName) : TIWDBInputControl(AOwner, AName) {}
  int MaxLength = 0;
  bool PasswordPrompt = false;

  void RenderHTML(std::string& out, const RenderContext& ctx) override;
  void FillState(ControlState& state) const override;

 protected:
  ~TIWDBEdit() override = default;
};

class TIWDBMemo : public TIWDBInputControl {
 public:
  TIWDBMemo(TIWAppForm* AOwner, const std::string& AName) : TIWDBInputControl(AOwner, AName) {}
  int MaxLength = 0;

  void RenderHTML(std::string& out, const RenderContext& ctx) override;
  void FillState(ControlState& state) const override;

 protected:
  ~TIWDBMemo() override = default;
};

// Stores the KeyField value of the chosen ListSource row into DataField and
// shows ListField. The posted value is the key text ("" for no choice).
class TIWDBLookupComboBox : public TIWDBInputControl {
 public:
  TIWDBLookupComboBox(TIWAppForm* AOwner, const std::string& AName)
      : TIWDBInputControl(AOwner, AName) {}
  DataBindingPtr ListSource;
  std::string KeyField;
  std::string ListField;
  std::string NoSelectionText = "-- No Selection --";
  bool DisableWhenEmpty = true;  // disabled while ListSource has no rows

  void RenderHTML(std::string& out, const RenderContext& ctx) override;
  void FillState(ControlState& state) const override;
  void StorePostedValue(const std::string& value) override;

 protected:
  ~TIWDBLookupComboBox() override = default;

 private:
  bool ListEmpty() const;
};

// Fixed Items; the chosen item's text is stored into DataField.
class TIWDBComboBox : public TIWDBInputControl {
 public:
  TIWDBComboBox(TIWAppForm* AOwner, const std::string& AName) : TIWDBInputControl(AOwner, AName) {}
  TStringList Items;
  std::string NoSelectionText = "-- No Selection --";

  void RenderHTML(std::string& out, const RenderContext& ctx) override;
  void FillState(ControlState& state) const override;
  void StorePostedValue(const std::string& value) override;

 protected:
  ~TIWDBComboBox() override = default;
};

struct TIWDBGridColumn {
  std::string DataField;
  std::string Title;         // header text
  bool TitleRawText = true;  // the title is emitted as HTML
  int TitleWidth = 0;        // px; 0: automatic
};

class TIWDBGrid : public TIWControl {
 public:
  TIWDBGrid(TIWAppForm* AOwner, const std::string& AName) : TIWControl(AOwner, AName) {}
  DataBindingPtr DataSource;
  std::vector<TIWDBGridColumn> Columns;
  int RowLimit = 0;  // rows shown; 0: all
  bool ShowTitles = true;
  int BorderSize = 1;
  int CellPadding = 0;
  int CellSpacing = 0;

  TIWDBGridColumn& AddColumn(const std::string& data_field, const std::string& title,
                             int title_width = 0);

  void RenderHTML(std::string& out, const RenderContext& ctx) override;
  void FillState(ControlState& state) const override;

 protected:
  ~TIWDBGrid() override = default;
};

}  // namespace web
