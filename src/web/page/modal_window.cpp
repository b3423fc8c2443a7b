/*
 * Queues a modal window on its page and builds the browser call that opens it: IW.modal with a
 * JSON object of the window's current settings.
 */
#include "web/page/modal_window.h"

#include <algorithm>

#include "web/page/form.h"
#include "web/common/escape.h"
#include "web/page/html_util.h"

namespace web {

void TIWModalWindow::Show() {
  auto& shown = Owner()->shown_windows_;
  // Showing the window twice before the next rendering queues it only once.
  if (std::find(shown.begin(), shown.end(), this) == shown.end()) shown.push_back(this);
}

std::string TIWModalWindow::RenderScript() const {
  std::string script = "IW.modal({\"id\":";
  AppendJsonString(script, HTMLName());
  script += ",\"title\":";
  AppendJsonString(script, Title);
  // Sizes are clamped to 1..100, so 0 becomes 1 and 150 becomes 100.
  script += ",\"width\":" + std::to_string(std::clamp(WidthPercent, 1, 100));
  script += ",\"height\":" + std::to_string(std::clamp(HeightPercent, 1, 100));
  script += ",\"src\":";
  AppendJsonString(script, Src);
  script += ",\"close\":";
  script += CloseButtonVisible ? "true" : "false";
  script += ",\"esc\":";
  script += CloseOnEscKey ? "true" : "false";
  script += ",\"drag\":";
  script += Draggable ? "true" : "false";
  // The action object is sent only when there is a caption, and ActionControl is sent as it
  // stands, even when empty.
  if (!ActionCaption.empty()) {
    script += ",\"action\":{\"caption\":";
    AppendJsonString(script, ActionCaption);
    script += ",\"control\":";
    AppendJsonString(script, ActionControl);
    script += "}";
  }
  script += "});";
  return script;
}

}  // namespace web
