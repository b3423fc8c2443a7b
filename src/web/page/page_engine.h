// web/page/page_engine.h: rendering pages and processing the two kinds of
// event (framework internals, used by TIWApplication::Handle; tests and
// benchmarks call it directly). It works through the public interface of
// TIWApplication and TIWAppForm (their "for the page engine" parts).
//
// Runs on the worker thread that holds the session's lock, with
// CurrentApplication() set to the session.
#pragma once

#include <functional>
#include <string>

#include "web/app_handler.h"

namespace web {

class TIWApplication;
class TIWAppForm;
class TIWControl;
struct ParsedTemplate;

class PageEngine {
 public:
  // The whole HTML document of `form` (template or default layout) with its
  // load-time script; empties that script and records what was placed.
  static void RenderPage(TIWApplication& app, TIWAppForm& form, std::string& out);
  // GET "/": the active page.
  static Response RenderActive(TIWApplication& app);
  // POST "/$/submit": ordinary submit, answered with 303 to "/".
  static Response Submit(TIWApplication& app, const Request& request);
  // POST "/$/state": the browser says where the page is (IW_STATE, see
  // TIWAppForm::BrowserView::state); answered with 204.
  static Response State(TIWApplication& app, const Request& request);
  // POST "/$/async": asynchronous event, answered with JSON.
  static Response Async(TIWApplication& app, const Request& request);
  // The rest of the asynchronous event paused by ContinueAfter
  // (TIWApplication::Paused), then its reply.
  static Response Resume(TIWApplication& app);

 private:
  struct Rendering;
  // One part of an event's handler (the handler itself, or the rest after a
  // pause), then the answer: a pause when the part asked for one, else the
  // JSON reply.
  static Response RunEventPart(TIWApplication& app, TIWAppForm& form,
                               const std::function<void()>& part);
  static Response FinishAsync(TIWApplication& app, TIWAppForm* form, std::string error,
                              std::string logged);
  // The parts of RenderPage: the page's template walked segment by segment,
  // or the default layout; each ends with the closing script.
  static void WalkTemplate(Rendering& r, const ParsedTemplate& tpl);
  static void DefaultLayout(Rendering& r);
  static void RenderControl(Rendering& r, TIWControl* control);
  static void AppendClosingScript(Rendering& r);
};

}  // namespace web
