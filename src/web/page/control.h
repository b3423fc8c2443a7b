// web/page/control.h: the base of all page controls and their common settings.
//
// A control renders itself as one HTML element whose id (and form field name)
// is its name in capitals; it is placed on the page by the template tag of its
// name ({%NAME%}, any case) or, without template, by the default layout. A
// control that the template does not place is not rendered and never takes a
// posted value.
//
// Settings shared by every control: Css (class attribute), RenderSize and
// StyleRenderOptions (inline size / z-index styles; SetStylesOff() switches
// them all off), Visible (an invisible control is rendered hidden so scripts
// can still reach it), Enabled, Hint, TabOrder / HasTabOrder, OnHTMLTag (adds
// raw attribute text to the element), ScriptEvents (browser code on element
// events such as onKeyDown), the asynchronous events OnAsyncClick, OnAsyncExit
// and OnAsyncChange, and RepaintControl().
//
// Used only on the worker thread that holds the session's lock.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "web/page/component.h"

namespace web {

class TIWControl;

// Handler types. EventParams holds the name/value pairs the browser sent.
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TIWAsyncEvent = std::function<void(TObject* Sender, TStringList* EventParams)>;

// Inline style switches. All on by default; the designer position itself is
// used only by the default layout (pages without template).
struct TIWStyleRenderOptions {
  bool RenderSize = true;
  bool RenderPosition = true;
  bool RenderFont = true;
  bool RenderZIndex = true;
  bool RenderVisibility = true;
  bool RenderStatus = true;
  bool RenderAbsolute = true;
  bool RenderPadding = true;
  bool RenderBorder = true;
  void SetAll(bool on);
};

// The element being rendered, as OnHTMLTag sees it.
class TIWHTMLTag {
 public:
  explicit TIWHTMLTag(std::string tag_name) : tag_name_(std::move(tag_name)) {}
  const std::string& TagName() const { return tag_name_; }
  // Adds raw attribute text as it stands, e.g. placeholder="Digite o Nome".
  void Add(const std::string& raw_attribute_text);
  // Adds name="value" with the value escaped for HTML.
  void AddStringParam(const std::string& name, const std::string& value);
  const std::string& Attributes() const { return attributes_; }

 private:
  std::string tag_name_;
  std::string attributes_;
};

// Browser code attached to element events; runs in the browser only.
class TIWScriptEvents {
 public:
  // Sets the code of an event ("onKeyDown", "OnKeyUp", "onclick", ...).
  void HookEvent(const std::string& event_name, const std::string& code);
  // Sets the code from lines, joined with line breaks.
  void Add(const std::string& event_name, std::initializer_list<std::string> lines);
  void Add(const std::string& event_name, const TStringList& lines);
  void Clear() { events_.clear(); }
  bool Empty() const { return events_.empty(); }
  // Lower-case attribute name ("onkeydown") -> code.
  const std::map<std::string, std::string>& Events() const { return events_; }

 private:
  std::map<std::string, std::string> events_;
};

// How the page is being rendered; filled by the page.
struct RenderContext {
  bool show_hint = true;     // render Hint as title
  bool handle_tabs = false;  // render TabOrder as tabindex
};

// What the browser shows of a control, compared before and after an
// asynchronous event to decide which controls the reply updates.
struct ControlState {
  bool has_value = false;  // form value (input, select, textarea) or button caption
  std::string value;
  bool has_inner = false;  // inner HTML (labels, links)
  std::string inner;
  bool enabled = true;
  bool readonly = false;
  bool visible = true;
  std::string structure;  // e.g. the option list; a change re-renders the control
};

class TIWControl : public TComponent {
 public:
  TIWControl(TIWAppForm* AOwner, const std::string& AName);

  std::string Css;
  bool RenderSize = true;
  TIWStyleRenderOptions StyleRenderOptions;
  int Left = 0, Top = 0, Width = 0, Height = 0;  // designer position and size (px)
  int ZIndex = 0;
  bool Visible = true;
  bool Enabled = true;
  std::string Hint;
  // Names the input in messages about what was typed into it ("Nome",
  // "Observações"); empty for inputs the user does not type into.
  std::string InputName;
  int TabOrder = -1;
  bool HasTabOrder = true;
  std::function<void(TObject* ASender, TIWHTMLTag* ATag)> OnHTMLTag;
  TIWScriptEvents ScriptEvents;

  TIWAsyncEvent OnAsyncClick;
  TIWAsyncEvent OnAsyncExit;
  TIWAsyncEvent OnAsyncChange;

  // RenderSize and every StyleRenderOptions switch off.
  void SetStylesOff();
  // The reply of the current asynchronous event carries a complete new
  // rendering of this control.
  void RepaintControl();

  // ---- used by the framework ----
  virtual void RenderHTML(std::string& out, const RenderContext& ctx) = 0;
  virtual void FillState(ControlState& state) const;
  // True for controls whose value the browser posts (inputs, lists, memos).
  virtual bool AcceptsInput() const { return false; }
  // Stores a posted value; may throw with a message for the user.
  virtual void StorePostedValue(const std::string& /*value*/) {}
  // Ordinary click (full submit); buttons and links only.
  virtual bool HasSubmitClick() const { return false; }
  virtual void DoSubmitClick() {}
  // "DoOnAsyncClick", "DoOnAsyncExit", "DoOnAsyncChange": the handler, or null.
  const TIWAsyncEvent* AsyncHandler(const std::string& event_name) const;

  bool RepaintRequested() const { return repaint_; }
  void ClearRepaint() { repaint_ = false; }

 protected:
  ~TIWControl() override;
  // id, name (when `with_name`), class, style, title, tabindex, disabled,
  // event markers, script events and the OnHTMLTag text. `tag` is the element
  // name given to OnHTMLTag.
  void AppendCommonAttributes(std::string& out, const RenderContext& ctx, const char* tag,
                              bool with_name, bool disabled);
  // The inline style (size, z-index, hidden) or "" when nothing applies.
  std::string StyleText() const;
  // Every text input and memo carries a maxlength: the control's own when
  // set, else its column's (data-bound controls), else the default of its
  // kind, so that nobody types more than the server takes.
  static constexpr int kDefaultInputMaxLength = 255;
  static constexpr int kDefaultMemoMaxLength = 4000;
  static void AppendMaxLength(std::string& out, int own, int column, int fallback);
  // data-iw-watch="1": the browser lists the control as changed when the
  // user changes it (SubmitOnAsyncEvent).
  static void AppendWatch(std::string& out, bool watch);
  // <option value="value"[ selected]>text</option>, both escaped.
  static void AppendOption(std::string& out, std::string_view value, bool selected,
                           std::string_view text);

 private:
  bool repaint_ = false;
};

}  // namespace web
