// web/page/controls.h: the plain (not data-bound) controls: edit, button,
// label, link, memo and combo box (the edit and memo share their text, the
// label and link their caption).
//
// Create each with `new` and its page as owner, e.g.
//   dataag = new TIWEdit(this, "dataag");   // element id DATAAG
// The page owns it. Buttons and links raise an ordinary submit through
// OnClick or an asynchronous event through OnAsyncClick (the asynchronous
// handler wins when both are set); a button is an <input type="button">, so
// a script's BTNX.click() raises its event like a user's click.
// SubmitOnAsyncEvent (on by default) makes the browser put the control on its
// list of changed controls when the user changes it.
//
// Used only on the worker thread that holds the session's lock.
#pragma once

#include <string>

#include "web/page/control.h"

namespace web {

// Shared by the edit and the memo: a text the user types.
class TIWTextControl : public TIWControl {
 public:
  TIWTextControl(TIWAppForm* AOwner, const std::string& AName) : TIWControl(AOwner, AName) {}
  std::string Text;
  int MaxLength = 0;  // 0: the default (see TIWControl::AppendMaxLength)
  bool ReadOnly = false;
  bool SubmitOnAsyncEvent = true;

  void FillState(ControlState& state) const override;
  bool AcceptsInput() const override { return true; }
  void StorePostedValue(const std::string& value) override { Text = value; }

 protected:
  ~TIWTextControl() override = default;
};

class TIWEdit : public TIWTextControl {
 public:
  TIWEdit(TIWAppForm* AOwner, const std::string& AName) : TIWTextControl(AOwner, AName) {}
  bool PasswordPrompt = false;

  void RenderHTML(std::string& out, const RenderContext& ctx) override;

 protected:
  ~TIWEdit() override = default;
};

class TIWMemo : public TIWTextControl {
 public:
  TIWMemo(TIWAppForm* AOwner, const std::string& AName) : TIWTextControl(AOwner, AName) {}

  void RenderHTML(std::string& out, const RenderContext& ctx) override;

 protected:
  ~TIWMemo() override = default;
};

class TIWButton : public TIWControl {
 public:
  TIWButton(TIWAppForm* AOwner, const std::string& AName)
      : TIWControl(AOwner, AName), Caption(AName) {}
  std::string Caption;   // defaults to the control's name
  TNotifyEvent OnClick;  // ordinary submit

  void RenderHTML(std::string& out, const RenderContext& ctx) override;
  void FillState(ControlState& state) const override;
  bool HasSubmitClick() const override { return static_cast<bool>(OnClick); }
  void DoSubmitClick() override { OnClick(this); }

 protected:
  ~TIWButton() override = default;
};

// Shared by the label and the link: a caption shown as text or as HTML.
class TIWCaptionControl : public TIWControl {
 public:
  TIWCaptionControl(TIWAppForm* AOwner, const std::string& AName)
      : TIWControl(AOwner, AName), Caption(AName) {}
  std::string Caption;   // defaults to the control's name
  bool RawText = false;  // true: Caption is emitted as HTML, unescaped

  void FillState(ControlState& state) const override;

 protected:
  ~TIWCaptionControl() override = default;
  void AppendCaption(std::string& out) const;
};

class TIWLabel : public TIWCaptionControl {
 public:
  TIWLabel(TIWAppForm* AOwner, const std::string& AName) : TIWCaptionControl(AOwner, AName) {
    HasTabOrder = false;
  }

  void RenderHTML(std::string& out, const RenderContext& ctx) override;

 protected:
  ~TIWLabel() override = default;
};

class TIWLink : public TIWCaptionControl {
 public:
  TIWLink(TIWAppForm* AOwner, const std::string& AName) : TIWCaptionControl(AOwner, AName) {}
  bool Underline = false;           // adds text-decoration: underline
  bool DoSubmitValidation = false;  // kept for page code; no validation exists
  TNotifyEvent OnClick;

  void RenderHTML(std::string& out, const RenderContext& ctx) override;
  bool HasSubmitClick() const override { return static_cast<bool>(OnClick); }
  void DoSubmitClick() override { OnClick(this); }

 protected:
  ~TIWLink() override = default;
};

// A list of fixed Items; the posted value is the chosen item's index.
class TIWComboBox : public TIWControl {
 public:
  TIWComboBox(TIWAppForm* AOwner, const std::string& AName) : TIWControl(AOwner, AName) {}
  TStringList Items;
  int ItemIndex = -1;            // -1: nothing chosen
  bool RequireSelection = true;  // false: a first option with NoSelectionText
  std::string NoSelectionText = "-- No Selection --";
  bool SubmitOnAsyncEvent = true;

  // The chosen item's text, "" when nothing is chosen.
  std::string Text() const;

  void RenderHTML(std::string& out, const RenderContext& ctx) override;
  void FillState(ControlState& state) const override;
  bool AcceptsInput() const override { return true; }
  void StorePostedValue(const std::string& value) override;

 protected:
  ~TIWComboBox() override = default;
};

}  // namespace web
