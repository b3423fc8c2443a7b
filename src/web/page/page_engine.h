// web/page/page_engine.h: rendering pages and processing the two kinds of
// event (framework internals, used by TIWApplication::Handle; tests and
// benchmarks call it directly).
//
// Runs on the worker thread that holds the session's lock, with
// CurrentApplication() set to the session.
#pragma once

#include <string>

#include "web/app_handler.h"

namespace web {

class TIWApplication;
class TIWAppForm;

class PageEngine {
 public:
  // The whole HTML document of `form` (template or default layout) with its
  // load-time script; empties that script and records what was placed.
  static void RenderPage(TIWApplication& app, TIWAppForm& form, std::string& out);
  // GET "/": the active page.
  static Response RenderActive(TIWApplication& app);
  // POST "/$/submit": ordinary submit, answered with 303 to "/".
  static Response Submit(TIWApplication& app, const Request& request);
  // POST "/$/async": asynchronous event, answered with JSON.
  static Response Async(TIWApplication& app, const Request& request);
};

}  // namespace web
