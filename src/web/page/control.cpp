/*
 * Implements the rendering pieces that page controls share: raw and escaped attribute text,
 * browser event attributes, inline style, maxlength and option markup, and the lookup of
 * asynchronous handlers by event name. A control's constructor appends it to its page's control
 * list after TComponent has registered it. AppendCommonAttributes writes the OnHTMLTag text first,
 * then id, name, class, style (from StyleText), title, tabindex and disabled, then script events
 * and the click, exit and change markers.
 */
#include "web/page/control.h"

#include "web/page/form.h"
#include "web/common/escape.h"
#include "web/page/html_util.h"
#include "rtl/strings.h"

namespace web {

void TIWStyleRenderOptions::SetAll(bool on) {
  RenderSize = RenderPosition = RenderFont = RenderZIndex = RenderVisibility = RenderStatus =
      RenderAbsolute = RenderPadding = RenderBorder = on;
}

void TIWHTMLTag::Add(const std::string& raw_attribute_text) {
  // Empty text adds nothing, not even the separating blank.
  if (raw_attribute_text.empty()) return;
  attributes_.push_back(' ');
  attributes_ += raw_attribute_text;
}

void TIWHTMLTag::AddStringParam(const std::string& name, const std::string& value) {
  attributes_.push_back(' ');
  attributes_ += name;
  attributes_ += "=\"";
  // Only the value is escaped; the name is written as given.
  AppendHtmlEscaped(attributes_, value);
  attributes_.push_back('"');
}

// Lower-cases the name, drops every non-alphanumeric character and prefixes "on" when it is
// missing. For example, "OnKey-Down" becomes "onkeydown" and "click" becomes "onclick".
static std::string EventAttributeName(const std::string& event_name) {
  std::string name;
  for (char c : event_name) {
    c = rtl::LowerAscii(c);
    if (rtl::IsAsciiAlnum(c)) name.push_back(c);
  }
  if (name.rfind("on", 0) != 0) name = "on" + name;
  return name;
}

void TIWScriptEvents::HookEvent(const std::string& event_name, const std::string& code) {
  // Names that reduce to the same key replace each other, so hooking "onKeyDown" and then
  // "OnKeyDown" keeps only the second code.
  events_[EventAttributeName(event_name)] = code;
}

void TIWScriptEvents::Add(const std::string& event_name, std::initializer_list<std::string> lines) {
  std::string code;
  bool first = true;
  for (const auto& line : lines) {
    // Lines are separated by "\n", with no break after the last line.
    if (!first) code += "\n";
    code += line;
    first = false;
  }
  HookEvent(event_name, code);
}

void TIWScriptEvents::Add(const std::string& event_name, const TStringList& lines) {
  HookEvent(event_name, lines.Join("\n"));
}

TIWControl::TIWControl(TIWAppForm* AOwner, const std::string& AName) : TComponent(AOwner, AName) {
  AOwner->controls_.push_back(this);
}

TIWControl::~TIWControl() = default;

void TIWControl::SetStylesOff() {
  RenderSize = false;
  StyleRenderOptions.SetAll(false);
}

void TIWControl::RepaintControl() {
  repaint_ = true;
}

void TIWControl::FillState(ControlState& state) const {
  state.enabled = Enabled;
  state.visible = Visible;
}

const TIWAsyncEvent* TIWControl::AsyncHandler(const std::string& event_name) const {
  const TIWAsyncEvent* handler = nullptr;
  if (rtl::EqualsNoCaseAscii(event_name, "DoOnAsyncClick"))
    handler = &OnAsyncClick;
  else if (rtl::EqualsNoCaseAscii(event_name, "DoOnAsyncExit"))
    handler = &OnAsyncExit;
  else if (rtl::EqualsNoCaseAscii(event_name, "DoOnAsyncChange"))
    handler = &OnAsyncChange;
  // A slot holding an empty std::function counts as no handler, and the method returns null for it
  // as it does for an unknown name.
  return handler && *handler ? handler : nullptr;
}

void TIWControl::AppendMaxLength(std::string& out, int own, int column, int fallback) {
  // Zero or negative values fall through. For example, own 0 and column 60 give 60, and both 0
  // give the fallback.
  const int length = own > 0 ? own : column > 0 ? column : fallback;
  out += " maxlength=\"" + std::to_string(length) + "\"";
}

void TIWControl::AppendWatch(std::string& out, bool watch) {
  if (watch) out += " data-iw-watch=\"1\"";
}

void TIWControl::AppendOption(std::string& out, std::string_view value, bool selected,
                              std::string_view text) {
  out += "<option value=\"";
  AppendHtmlEscaped(out, value);
  out.push_back('"');
  if (selected) out += " selected";
  out.push_back('>');
  AppendHtmlEscaped(out, text);
  out += "</option>";
}

std::string TIWControl::StyleText() const {
  std::string style;
  // Size is written only when both switches are on, and only for positive dimensions, so Width 120
  // with Height 0 gives "width:120px;".
  if (RenderSize && StyleRenderOptions.RenderSize) {
    if (Width > 0) style += "width:" + std::to_string(Width) + "px;";
    if (Height > 0) style += "height:" + std::to_string(Height) + "px;";
  }
  if (StyleRenderOptions.RenderZIndex && ZIndex != 0) {
    style += "z-index:" + std::to_string(ZIndex) + ";";
  }
  // A hidden control is still rendered, with display:none, whatever RenderVisibility says.
  if (!Visible) style += "display:none;";
  return style;
}

void TIWControl::AppendCommonAttributes(std::string& out, const RenderContext& ctx, const char* tag,
                                        bool with_name, bool disabled) {
  // Attribute text from the page's hook comes first, so that it wins over
  // attributes of the same name rendered below.
  if (OnHTMLTag) {
    TIWHTMLTag html_tag(tag);
    OnHTMLTag(this, &html_tag);
    out += html_tag.Attributes();
  }
  out += " id=\"";
  out += HTMLName();
  out.push_back('"');
  if (with_name) {
    out += " name=\"";
    out += HTMLName();
    out.push_back('"');
  }
  if (!Css.empty()) {
    out += " class=\"";
    AppendHtmlEscaped(out, Css);
    out.push_back('"');
  }
  std::string style = StyleText();
  if (!style.empty()) {
    out += " style=\"";
    AppendHtmlEscaped(out, style);
    out.push_back('"');
  }
  if (ctx.show_hint && !Hint.empty()) {
    out += " title=\"";
    AppendHtmlEscaped(out, Hint);
    out.push_back('"');
  }
  if (ctx.handle_tabs && HasTabOrder && TabOrder >= 0) {
    // TabOrder 0 becomes tabindex 1, and a negative TabOrder writes no tabindex.
    out += " tabindex=\"" + std::to_string(TabOrder + 1) + "\"";
  }
  if (disabled) out += " disabled";

  // Events. A click handler (asynchronous first, else an ordinary submit)
  // is an inline onclick, so that element.click() from a script raises it.
  char click = OnAsyncClick ? 'a' : (HasSubmitClick() ? 's' : 0);
  std::string user_click;
  for (const auto& [name, code] : ScriptEvents.Events()) {
    // The page's own onclick code is held back so that only one onclick attribute is written,
    // merged with the framework's call below.
    if (name == "onclick" && click) {
      user_click = code;
      continue;
    }
    out.push_back(' ');
    out += name;
    out += "=\"";
    AppendHtmlEscaped(out, code);
    out.push_back('"');
  }
  if (click) {
    out += click == 'a' ? " data-iw-click=\"a\"" : " data-iw-click=\"s\"";
    out += " onclick=\"";
    // The page's code runs first, on its own line, then IW.click, whose result becomes the
    // handler's return value.
    if (!user_click.empty()) {
      AppendHtmlEscaped(out, user_click);
      out += "\n";
    }
    out += "return IW.click(this);\"";
  }
  if (OnAsyncExit) out += " data-iw-exit=\"1\"";
  if (OnAsyncChange) out += " data-iw-change=\"1\"";
}

}  // namespace web
