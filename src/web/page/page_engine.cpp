#include "web/page/page_engine.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <stdexcept>

#include "rtl/error.h"
#include "rtl/strings.h"
#include "web/page/application.h"
#include "web/page/form.h"
#include "web/common/escape.h"
#include "web/page/html_util.h"
#include "web/page/server_controller.h"
#include "web/common/error_pages.h"
#include "web/common/session_id.h"

namespace web {

namespace {

const char kHeadInjection[] =
    "\n<meta charset=\"utf-8\">\n"
    "<link rel=\"stylesheet\" href=\"/css/iw.css\">\n"
    "<script src=\"/lib/jquery/jquery.min.js\"></script>\n"
    "<script src=\"/js/iw.js\"></script>\n";

// What the user reads of a failure: the Portuguese sentence of an rtl::Error
// (a database failure says so without the engine's text or file names).
std::string ErrorMessage(const std::exception& e) {
  const auto* error = dynamic_cast<const rtl::Error*>(&e);
  std::string message = error ? error->UserMessage() : std::string(e.what());
  return message.empty() ? std::string("Erro inesperado no servidor.") : message;
}

// What the operator's log says of it: everything, engine text included.
std::string LogMessage(const std::exception& e) {
  std::string shown = ErrorMessage(e);
  std::string full = e.what();
  return full.empty() || full == shown ? shown : shown + " (" + full + ")";
}

Response JsonResponse(int status, std::string body) {
  Response r;
  r.status = status;
  r.content_type = "application/json; charset=utf-8";
  r.headers["Cache-Control"] = "no-store";
  r.body = std::move(body);
  return r;
}

Response RedirectHome() {
  Response r;
  r.status = 303;
  r.headers["Location"] = "/";
  r.headers["Cache-Control"] = "no-store";
  r.body.clear();
  return r;
}

const std::string* FindValue(const FormFields& pairs, const std::string& name) {
  for (const auto& p : pairs) {
    if (p.first == name) return &p.second;
  }
  return nullptr;
}

bool IsFrameworkField(const std::string& name) {
  return name.rfind("IW_", 0) == 0;
}

// The refusal of a text that is not UTF-8, naming its input.
std::string InvalidTextMessage(const TIWControl& control) {
  const std::string where =
      control.InputName.empty() ? std::string("num dos campos") : "em \"" + control.InputName + "\"";
  return "O texto digitado " + where +
         " tem caracteres inválidos (não é texto UTF-8). Nada foi gravado: apague esse texto e "
         "digite-o de novo.";
}

// Stores the posted values into the page's input controls that the last
// rendering placed; other names are ignored. The browser shows what it
// posted, so that is what was sent.
void StorePostedValues(TIWAppForm& form, const FormFields& pairs) {
  TIWAppForm::BrowserView& browser = form.Browser();
  for (const auto& [name, value] : pairs) {
    if (IsFrameworkField(name)) continue;
    TIWControl* control = form.FindControl(name);
    if (!control || !control->AcceptsInput() || !browser.placed.count(control->HTMLName()))
      continue;
    // Bytes that are not UTF-8 never reach a control, so nothing of them is
    // stored or searched (the database would refuse them as its failure).
    if (!rtl::IsValidUtf8(value)) throw rtl::Error(InvalidTextMessage(*control));
    control->StorePostedValue(value);
    ControlState& sent = browser.sent[control->HTMLName()];
    if (sent.has_value) sent.value = value;
  }
}

// The longest text one field of a post may carry, in characters (a note or a
// patient's history is far shorter), and the longest field name (ours are
// short ids). A post with a longer one is refused whole: nothing of it is
// stored, no event runs, and the value is neither echoed nor logged.
constexpr std::size_t kMaxFieldChars = 10'000;
constexpr std::size_t kMaxFieldNameBytes = 200;

std::size_t Utf8Chars(std::string_view text) {
  std::size_t chars = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
  return chars;
}

// The receptionist's sentence when a field of the post is too long; empty
// when none is. A field of this page is named by its id, any other not at all.
std::string TooLongField(const TIWAppForm& form,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
  for (const auto& [name, value] : pairs) {
    if (name.size() <= kMaxFieldNameBytes && value.size() <= kMaxFieldChars) continue;
    if (name.size() <= kMaxFieldNameBytes && Utf8Chars(value) <= kMaxFieldChars) continue;
    const TIWControl* control =
        name.size() <= kMaxFieldNameBytes ? form.FindControl(name) : nullptr;
    const std::string which = control ? "O campo " + control->HTMLName() : std::string("Um campo");
    static_assert(kMaxFieldChars == 10'000, "the sentence below names the limit");
    return which + " tem mais de 10.000 caracteres e não foi aceito. Nada foi gravado e o " +
           "texto continua na tela: encurte-o e tente de novo.";
  }
  return {};
}

// Renderings of a page whose posts are still taken (tabs, reloads).
constexpr std::size_t kKeptInstances = 16;

// What a browser may say of where it is (IW_STATE): a few short names and
// values; a larger text is ignored.
constexpr std::size_t kMaxBrowserState = 2048;
constexpr std::size_t kMaxBrowserStateNames = 16;

// Takes the browser's IW_STATE of a post (see TIWAppForm::BrowserView::state)
// and gives the tab of the post's page instance, which becomes the current
// instance of the request.
void TakeBrowserView(TIWApplication& app, TIWAppForm& form, const FormFields& pairs,
                     const std::string& token) {
  TIWAppForm::BrowserView& browser = form.Browser();
  const std::string* state = FindValue(pairs, "IW_STATE");
  if (state && state->size() <= kMaxBrowserState) {
    auto names = ParseFormUrlEncoded(*state);
    if (names.size() <= kMaxBrowserStateNames) {
      browser.state.clear();
      for (auto& [name, value] : names) browser.state[name] = std::move(value);
    }
  }
  app.SetCurrentInstance(browser.Tab(token, FindValue(pairs, "IW_PREV")));
}

// A post must come from a page of ours: the browser's Origin (or, without
// it, its fetch metadata) names this server. Clients that send neither (not
// a browser) are judged by the page token alone.
bool SameOrigin(const Request& request) {
  auto header = [&](const char* name) -> const std::string* {
    auto it = request.headers.find(name);
    return it == request.headers.end() ? nullptr : &it->second;
  };
  if (const std::string* site = header("sec-fetch-site")) {
    if (*site != "same-origin") return false;
  }
  if (const std::string* origin = header("origin")) {
    const std::string* host = header("host");
    if (!host) return false;
    if (*origin != "http://" + *host && *origin != "https://" + *host) return false;
  }
  return true;
}

Response Refused(bool json) {
  static const std::string message =
      "Pedido recusado: ele não veio de uma página aberta desta agenda. Nada foi alterado.";
  if (json) return error_pages::JsonErrorResponse(403, message);
  return error_pages::FailureResponse(403, message);
}

void AppendFormOpen(std::string& out, const TIWAppForm& form, const std::string& token) {
  out +=
      "<form id=\"IWFORM\" name=\"IWFORM\" method=\"post\" action=\"/$/submit\" "
      "accept-charset=\"utf-8\" autocomplete=\"off\" onsubmit=\"return false;\">"
      "<input type=\"hidden\" id=\"IW_PAGE\" name=\"IW_PAGE\" value=\"";
  out += std::to_string(form.SerialNumber());
  out += "\"><input type=\"hidden\" id=\"IW_TOKEN\" name=\"IW_TOKEN\" value=\"";
  out += token;
  out += "\"><input type=\"hidden\" id=\"IW_ACTION\" name=\"IW_ACTION\" value=\"\">";
  if (form.LockUntilLoaded) out += "<div id=\"IW_LOCK\" class=\"iw-lock\"></div>";
  out += "\n";
}

bool ShowLoadingAnimation() {
  const TIWServerControllerBase* controller = ServerController();
  return controller ? controller->ShowLoadingAnimation : true;
}

std::uint64_t MaxPostBytes() {
  const TIWServerControllerBase* controller = ServerController();
  return controller ? controller->MaxPostBytes : kDefaultMaxBodyBytes;
}

// Milliseconds between the heartbeats of an open, visible page: three within
// the session's idle time, at most one a minute.
long HeartbeatMs() {
  const TIWServerControllerBase* controller = ServerController();
  long ms = (controller ? controller->SessionTimeoutSeconds() : 600) * 1000L / 3;
  if (ms > 60'000) ms = 60'000;
  if (ms < 500) ms = 500;
  return ms;
}

// Appends the JSON fields that differ between `was` and `now`.
bool AppendStateDiff(std::string& out, const ControlState& was, const ControlState& now) {
  bool any = false;
  if (now.has_value && (!was.has_value || was.value != now.value)) {
    out += ",\"value\":";
    AppendJsonString(out, now.value);
    any = true;
  }
  if (now.has_inner && (!was.has_inner || was.inner != now.inner)) {
    out += ",\"inner\":";
    AppendJsonString(out, now.inner);
    any = true;
  }
  if (was.enabled != now.enabled) {
    out += now.enabled ? ",\"enabled\":true" : ",\"enabled\":false";
    any = true;
  }
  if (was.readonly != now.readonly) {
    out += now.readonly ? ",\"readonly\":true" : ",\"readonly\":false";
    any = true;
  }
  if (was.visible != now.visible) {
    out += now.visible ? ",\"visible\":true" : ",\"visible\":false";
    any = true;
  }
  return any;
}

// A JSON array of scripts.
void AppendScriptList(std::string& out, const std::vector<std::string>& scripts) {
  out += "[";
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    if (i) out.push_back(',');
    AppendJsonString(out, scripts[i]);
  }
  out += "]";
}

}  // namespace

// ---------------------------------------------------------------- rendering

// What one rendering of a page carries between its parts.
struct PageEngine::Rendering {
  TIWApplication& app;
  TIWAppForm& form;
  std::string& out;
  RenderContext ctx;
  std::set<std::string> placed;
  std::string token;  // this rendering's page instance
};

void PageEngine::RenderPage(TIWApplication& app, TIWAppForm& form, std::string& out) {
  form.EnsureCreated();
  if (!form.Browser().instances.empty() && !form.HasLoadScripts() && form.OnRebuild) {
    try {
      form.OnRebuild();
    } catch (const std::exception& e) {
      app.ShowMessage(ErrorMessage(e));
    }
  }
  Rendering r{app, form, out, {}, {}, NewSessionId()};
  form.Browser().AddInstance(r.token, kKeptInstances);
  app.SetCurrentInstance(r.token);
  r.ctx.show_hint = form.ShowHint;
  r.ctx.handle_tabs = form.HandleTabs;

  std::shared_ptr<const ParsedTemplate> tpl;
  if (form.LayoutMgr) {
    const std::string& custom = form.LayoutMgr->TemplateFileName;
    std::string file = custom.empty() ? TemplateFileNameFor(form.ClassName()) : custom;
    tpl = LoadTemplate(app.ApplicationPath() + "Templates/" + file);
  }
  // Failures while rendering become messages: those before the form's end
  // go into its closing script, later ones wait for the next rendering.
  if (tpl) {
    WalkTemplate(r, *tpl);
  } else {
    DefaultLayout(r);
  }

  TIWAppForm::BrowserView& browser = form.Browser();
  browser.placed = std::move(r.placed);
  browser.sent.clear();
  for (TIWControl* control : form.Controls()) {
    control->ClearRepaint();
    if (!browser.placed.count(control->HTMLName())) continue;
    ControlState state;
    try {
      control->FillState(state);
    } catch (const std::exception&) {
      // Its rendering failed as well and was reported.
    }
    browser.sent[control->HTMLName()] = std::move(state);
  }
  form.ActiveControl.ClearPending();
}

void PageEngine::RenderControl(Rendering& r, TIWControl* control) {
  if (r.placed.count(control->HTMLName())) return;
  if (!control->Visible && !r.form.RenderInvisibleControls) return;
  std::size_t mark = r.out.size();
  try {
    control->RenderHTML(r.out, r.ctx);
    r.placed.insert(control->HTMLName());
  } catch (const std::exception& e) {
    // A failing control is left out; its failure becomes a message.
    r.out.resize(mark);
    r.app.ShowMessage(ErrorMessage(e));
  }
}

void PageEngine::WalkTemplate(Rendering& r, const ParsedTemplate& tpl) {
  TIWAppForm& form = r.form;
  std::string& out = r.out;
  out.reserve(tpl.literal_size + 4096);
  for (const TemplateSegment& seg : tpl.segments) {
    switch (seg.kind) {
      case TemplateSegment::kText: out += seg.text; break;
      case TemplateSegment::kTitle:
        if (form.Title.empty())
          out += seg.text;
        else
          AppendHtmlEscaped(out, form.Title);
        break;
      case TemplateSegment::kHeadInject:
        if (seg.text == "wrap") {
          out += "<head>";
          out += kHeadInjection;
          out += "</head>";
        } else {
          out += kHeadInjection;
        }
        break;
      case TemplateSegment::kFormOpen: AppendFormOpen(out, form, r.token); break;
      case TemplateSegment::kFormClose: AppendClosingScript(r); break;
      case TemplateSegment::kTag: {
        if (TComponent* component = form.FindComponent(seg.upper)) {
          if (auto* control = dynamic_cast<TIWControl*>(component)) RenderControl(r, control);
          break;  // a non-visual component renders nothing
        }
        if (form.LayoutMgr && form.LayoutMgr->OnUnknownTag) {
          std::string value;
          try {
            form.LayoutMgr->OnUnknownTag(seg.text, value);
            out += value;
          } catch (const std::exception& e) {
            r.app.ShowMessage(ErrorMessage(e));
          }
        }
        break;
      }
      case TemplateSegment::kTitleEnd: break;
    }
  }
}

void PageEngine::DefaultLayout(Rendering& r) {
  // Every control at its designer position; controls without a position
  // are stacked from the top left.
  TIWAppForm& form = r.form;
  std::string& out = r.out;
  out += "<!DOCTYPE html>\n<html><head>";
  out += kHeadInjection;
  out += "<title>";
  AppendHtmlEscaped(out, form.Title.empty() ? form.ClassName() : form.Title);
  out += "</title></head>\n<body>";
  AppendFormOpen(out, form, r.token);
  out += "<div class=\"iw-layout\">\n";
  int stacked = 0;
  for (TIWControl* control : form.Controls()) {
    if (!control->Visible && !form.RenderInvisibleControls) continue;
    int left = control->Left, top = control->Top;
    if (left == 0 && top == 0) {
      left = 8;
      top = 8 + 36 * stacked++;
    }
    std::size_t mark = out.size();
    out += "<div class=\"iw-pos\" style=\"left:" + std::to_string(left) +
           "px;top:" + std::to_string(top) + "px\">";
    std::size_t before = out.size();
    RenderControl(r, control);
    if (out.size() == before) {
      out.resize(mark);
    } else {
      out += "</div>\n";
    }
  }
  out += "</div>\n";
  AppendClosingScript(r);
  out += "</body></html>\n";
}

void PageEngine::AppendClosingScript(Rendering& r) {
  TIWAppForm& form = r.form;
  std::string& out = r.out;
  out += "</form>\n<script>IW.start({\"page\":";
  out += std::to_string(form.SerialNumber());
  out += ",\"token\":";
  AppendJsonString(out, r.token);
  out += ",\"lockUntilLoaded\":";
  out += form.LockUntilLoaded ? "true" : "false";
  out += ",\"lockOnSubmit\":";
  out += form.LockOnSubmit ? "true" : "false";
  out += ",\"loading\":";
  out += ShowLoadingAnimation() ? "true" : "false";
  out += ",\"alive\":";
  out += std::to_string(HeartbeatMs());
  out += ",\"maxPost\":";
  out += std::to_string(MaxPostBytes());
  if (!form.Browser().state.empty()) {
    // What the server knows of the page's own state: the browser reports
    // only what differs.
    out += ",\"state\":{";
    bool first = true;
    for (const auto& [name, value] : form.Browser().state) {
      if (!first) out.push_back(',');
      first = false;
      AppendJsonString(out, name);
      out.push_back(':');
      AppendJsonString(out, value);
    }
    out += "}";
  }
  if (form.Browser().refused) {
    // The page comes back after a refused submit: the browser puts back
    // what it had typed and the dialog it had open.
    out += ",\"refused\":true";
    form.Browser().refused = false;
  }
  TIWControl* focus = form.ActiveControl;
  if (focus) {
    out += ",\"focus\":";
    AppendJsonString(out, focus->HTMLName());
  }
  out += ",\"init\":";
  AppendScriptList(out, r.app.TakeReplyScripts(form));
  out += "});</script>\n";
}

Response PageEngine::RenderActive(TIWApplication& app) {
  if (!app.ActiveForm()) app.ProcessReleases();  // makes a main page when none is left
  TIWAppForm* form = app.ActiveForm();
  if (!form) return error_pages::FailureResponse(500, "Nenhuma página para mostrar.");
  Response r;
  r.headers["Cache-Control"] = "no-store";
  RenderPage(app, *form, r.body);
  return r;
}

// ------------------------------------------------------------ ordinary submit

Response PageEngine::Submit(TIWApplication& app, const Request& request) {
  FormFields parsed;
  const FormFields& pairs = PostedFields(request, parsed);
  TIWAppForm* form = app.ActiveForm();
  const std::string* page = FindValue(pairs, "IW_PAGE");
  // A submit from a page that is no longer the active one (an old tab, the
  // back button) changes nothing: the browser gets the active page.
  if (!SameOrigin(request)) return Refused(false);
  if (!form || !page || *page != std::to_string(form->SerialNumber())) return RedirectHome();
  // Only a rendering of this page knows its token: a post forged elsewhere
  // (even with the right page number) changes nothing.
  const std::string* token = FindValue(pairs, "IW_TOKEN");
  if (!token || !form->Browser().Knows(*token)) return Refused(false);
  TakeBrowserView(app, *form, pairs, *token);
  if (std::string refused = TooLongField(*form, pairs); !refused.empty()) {
    // The page comes back with the message, and the browser puts back what was typed.
    app.ShowMessage(refused);
    form->Browser().refused = true;
    Response r = RedirectHome();
    r.failure = std::move(refused);
    return r;
  }

  const std::string* action = FindValue(pairs, "IW_ACTION");
  TIWControl* clicked = nullptr;
  if (action && !action->empty()) {
    clicked = form->FindControl(*action);
    if (!clicked || !form->Browser().placed.count(clicked->HTMLName())) {
      return error_pages::FailureResponse(400,
                                          "Controle desconhecido nesta página: " + *action + ".");
    }
    if (!clicked->HasSubmitClick()) {
      return error_pages::FailureResponse(
          400, "O controle " + clicked->HTMLName() + " não tem evento de clique.");
    }
    if (!clicked->Enabled)
      return error_pages::FailureResponse(
          400, "O controle " + clicked->HTMLName() + " está desabilitado.");
  }

  app.CallBackResponse()->Clear();
  std::string failure;
  try {
    StorePostedValues(*form, pairs);
    if (clicked) clicked->DoSubmitClick();
  } catch (const std::exception& e) {
    failure = LogMessage(e);
    app.ShowMessage(ErrorMessage(e));
    form->Browser().refused = true;
  }
  app.ProcessReleases();
  // Scripts added for a reply stay in the callback list and go into the next
  // rendering's load-time script; so do messages.
  Response r = RedirectHome();
  r.failure = std::move(failure);
  return r;
}

// ---------------------------------------------------------- page state

Response PageEngine::State(TIWApplication& app, const Request& request) {
  FormFields parsed;
  const FormFields& pairs = PostedFields(request, parsed);
  if (!SameOrigin(request)) return Refused(true);
  Response done;
  done.status = 204;
  done.headers["Cache-Control"] = "no-store";
  TIWAppForm* form = app.ActiveForm();
  const std::string* page = FindValue(pairs, "IW_PAGE");
  // A report of a page that is no longer shown changes nothing.
  if (!form || !page || *page != std::to_string(form->SerialNumber())) return done;
  const std::string* token = FindValue(pairs, "IW_TOKEN");
  if (!token || !form->Browser().Knows(*token)) return Refused(true);
  TakeBrowserView(app, *form, pairs, *token);
  return done;
}

// ------------------------------------------------------- asynchronous event

Response PageEngine::Async(TIWApplication& app, const Request& request) {
  FormFields parsed;
  const FormFields& pairs = PostedFields(request, parsed);
  TIWAppForm* form = app.ActiveForm();
  const std::string* page = FindValue(pairs, "IW_PAGE");
  if (!SameOrigin(request)) return Refused(true);
  if (!form || !page || *page != std::to_string(form->SerialNumber())) {
    return JsonResponse(200, "{\"reload\":true}");
  }
  const std::string* token = FindValue(pairs, "IW_TOKEN");
  if (!token || !form->Browser().Knows(*token)) return Refused(true);
  TakeBrowserView(app, *form, pairs, *token);
  if (std::string refused = TooLongField(*form, pairs); !refused.empty()) {
    Response r = error_pages::JsonErrorResponse(400, refused);
    r.failure = std::move(refused);
    return r;
  }
  const std::string* event = FindValue(pairs, "IW_EVENT");
  if (!event || event->empty())
    return error_pages::JsonErrorResponse(400, "Pedido sem nome de evento.");
  std::size_t dot = event->rfind('.');
  std::string control_name = dot == std::string::npos ? *event : event->substr(0, dot);
  std::string event_name = dot == std::string::npos ? std::string() : event->substr(dot + 1);
  TIWControl* sender = form->FindControl(control_name);
  if (!sender || !form->Browser().placed.count(sender->HTMLName())) {
    return error_pages::JsonErrorResponse(
        400, "Controle desconhecido nesta página: " + control_name + ".");
  }
  const TIWAsyncEvent* handler = sender->AsyncHandler(event_name);
  if (!handler) return error_pages::JsonErrorResponse(400, "Evento desconhecido: " + *event + ".");
  if (!sender->Enabled)
    return error_pages::JsonErrorResponse(
        400, "O controle " + sender->HTMLName() + " está desabilitado.");

  TStringList params;
  for (const auto& [name, value] : pairs) params.Add(name + "=" + value);

  app.CallBackResponse()->Clear();
  TIWAsyncEvent run = *handler;  // the handler may change the control's events
  return RunEventPart(app, *form, [&] {
    StorePostedValues(*form, pairs);
    run(sender, &params);
  });
}

Response PageEngine::Resume(TIWApplication& app) {
  TIWApplication::PausedEvent paused = std::move(*app.Paused());
  app.Paused().reset();
  app.SetCurrentInstance(paused.instance);
  TIWAppForm* form = app.ActiveForm();
  if (!form || form->SerialNumber() != paused.page) return JsonResponse(200, "{\"reload\":true}");
  return RunEventPart(app, *form, paused.rest);
}

Response PageEngine::RunEventPart(TIWApplication& app, TIWAppForm& form,
                                  const std::function<void()>& part) {
  app.SetInCallBack(true);
  std::string error, logged;
  try {
    part();
  } catch (const std::exception& e) {
    error = ErrorMessage(e);
    logged = LogMessage(e);
  }
  app.SetInCallBack(false);
  TIWCallBackResponse::Continuation rest = app.CallBackResponse()->TakeContinuation();
  if (error.empty() && rest.rest) {
    // The handler asked for a pause: the server waits without a worker and
    // comes back through Resume.
    app.Paused() = TIWApplication::PausedEvent{form.SerialNumber(), app.CurrentInstance(),
                                               std::move(rest.rest)};
    Response r;
    r.resume_after = std::max(rest.delay, std::chrono::milliseconds(1));
    return r;
  }
  return FinishAsync(app, &form, std::move(error), std::move(logged));
}

Response PageEngine::FinishAsync(TIWApplication& app, TIWAppForm* form, std::string error,
                                 std::string logged) {
  long serial = form->SerialNumber();
  app.ProcessReleases();
  TIWAppForm* active = app.ActiveForm();
  if (!active || active->SerialNumber() != serial) {
    // Another page is active now (this one released or covered): the
    // browser loads it; reply scripts and messages go into its rendering.
    if (!error.empty()) app.ShowMessage(error);
    Response r = JsonResponse(200, "{\"reload\":true}");
    r.failure = std::move(logged);
    return r;
  }

  RenderContext ctx;
  ctx.show_hint = form->ShowHint;
  ctx.handle_tabs = form->HandleTabs;
  std::string out = "{\"updates\":[";
  bool first = true;
  for (TIWControl* control : form->Controls()) {
    const std::string& id = control->HTMLName();
    if (!form->Browser().placed.count(id)) continue;
    ControlState now;
    std::string html;
    bool repaint = control->RepaintRequested();
    try {
      control->FillState(now);
      if (!repaint && now.structure != form->Browser().sent[id].structure) repaint = true;
      if (repaint) control->RenderHTML(html, ctx);
    } catch (const std::exception& e) {
      if (error.empty()) {
        error = ErrorMessage(e);
        logged = LogMessage(e);
      }
      control->ClearRepaint();
      continue;
    }
    control->ClearRepaint();
    std::string entry = first ? "{\"id\":" : ",{\"id\":";
    AppendJsonString(entry, id);
    bool any;
    if (repaint) {
      entry += ",\"html\":";
      AppendJsonString(entry, html);
      any = true;
    } else {
      any = AppendStateDiff(entry, form->Browser().sent[id], now);
    }
    form->Browser().sent[id] = std::move(now);
    if (!any) continue;
    out += entry;
    out += "}";
    first = false;
  }
  out += "]";
  if (form->ActiveControl.Pending() && static_cast<TIWControl*>(form->ActiveControl)) {
    out += ",\"focus\":";
    AppendJsonString(out, form->ActiveControl->HTMLName());
  }
  form->ActiveControl.ClearPending();

  if (error.empty()) {
    out += ",\"scripts\":";
    AppendScriptList(out, app.TakeReplyScripts(*form));
  } else {
    // The handler failed: its scripts are dropped, the messages wait.
    out += ",\"alert\":";
    AppendJsonString(out, error);
    app.DropReplyScripts(*form);
  }
  out += "}";
  Response r = JsonResponse(200, std::move(out));
  r.failure = std::move(logged);
  return r;
}

}  // namespace web
