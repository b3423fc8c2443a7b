// web/page/modal_window.h: a modal window that shows an address in an inline
// frame over the page, with a title bar, a close button, and Escape to close.
//
// Show() only marks the window: it is rendered once, with the Src and Title it
// holds then, as a script at the end of the reply (after the scripts added
// with AddJavaScriptToExecute) when shown during an asynchronous event, or in
// the next full rendering of its page otherwise. It is not placed by a
// template tag.
//
// Used only on the worker thread that holds the session's lock.
#pragma once

#include <string>

#include "web/page/component.h"

namespace web {

class TIWModalWindow : public TComponent {
 public:
  TIWModalWindow(TIWAppForm* AOwner, const std::string& AName) : TComponent(AOwner, AName) {}
  std::string Title;
  int WidthPercent = 50;  // of the browser window
  int HeightPercent = 50;
  std::string Src;  // address shown in the inline frame
  bool CloseButtonVisible = true;
  bool CloseOnEscKey = true;
  bool Draggable = true;
  // A button in the title bar beside the close button (none while the
  // caption is empty): it clicks the page control named ActionControl
  // ("Enviar para a impressora" in a window showing a sheet, say).
  std::string ActionCaption;
  std::string ActionControl;

  void Show();
  // The browser script that opens the window as configured now.
  std::string RenderScript() const;

 protected:
  ~TIWModalWindow() override = default;
};

}  // namespace web
