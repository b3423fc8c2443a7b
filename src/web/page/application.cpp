#include "web/page/application.h"

#include <algorithm>
#include <mutex>

#include "rtl/executable_folder.h"
#include "web/page/form.h"
#include "web/common/escape.h"
#include "web/page/html_util.h"
#include "web/page/page_engine.h"
#include "web/page/server_controller.h"
#include "web/common/error_pages.h"

namespace web {

namespace {

thread_local TIWApplication* t_current = nullptr;

std::mutex g_path_mutex;
std::string g_app_path;  // guarded by g_path_mutex

}  // namespace

TIWApplication* CurrentApplication() {
  return t_current;
}

CurrentApplicationScope::CurrentApplicationScope(TIWApplication* app) : previous_(t_current) {
  t_current = app;
}

CurrentApplicationScope::~CurrentApplicationScope() {
  t_current = previous_;
}

std::string ApplicationFolder() {
  std::lock_guard<std::mutex> lock(g_path_mutex);
  if (g_app_path.empty()) {
    g_app_path = rtl::ExecutableFolder();
    if (g_app_path.back() != '/') g_app_path.push_back('/');
  }
  return g_app_path;
}

void SetApplicationPath(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_path_mutex);
  g_app_path = folder;
  if (!g_app_path.empty() && g_app_path.back() != '/') g_app_path.push_back('/');
}

TIWApplication::TIWApplication() = default;

TIWApplication::~TIWApplication() {
  CurrentApplicationScope scope(this);
  destroying_ = true;
  stack_.clear();
  // Pages go first: their controls may refer to the data object.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) delete *it;
  forms_.clear();
  Data.reset();
}

void TIWApplication::ShowMessage(const std::string& text) {
  if (in_callback_) {
    callback_.AddJavaScriptToExecute("alert(" + JsonString(text) + ");");
  } else {
    messages_.push_back(text);
  }
}

std::string TIWApplication::ApplicationPath() const {
  return ApplicationFolder();
}

std::vector<std::string> TIWApplication::TakeReplyScripts(TIWAppForm& form) {
  std::vector<std::string> scripts;
  auto add = [&](std::string script) {
    if (!script.empty()) scripts.push_back(std::move(script));
  };
  for (const auto& s : callback_.Scripts()) add(s);
  for (auto& s : form.TakeLoadScripts()) add(std::move(s));
  for (const auto& m : messages_) add("alert(" + JsonString(m) + ");");
  callback_.Clear();
  messages_.clear();
  return scripts;
}

void TIWApplication::DropReplyScripts(TIWAppForm& form) {
  callback_.Clear();
  form.TakeLoadScripts();
}

void TIWApplication::Adopt(TIWAppForm* form) {
  forms_.push_back(form);
}

void TIWApplication::Forget(TIWAppForm* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  stack_.erase(std::remove(stack_.begin(), stack_.end(), form), stack_.end());
}

void TIWApplication::PushOrRaise(TIWAppForm* form) {
  stack_.erase(std::remove(stack_.begin(), stack_.end(), form), stack_.end());
  stack_.push_back(form);
}

void TIWApplication::DestroyForm(TIWAppForm* form) {
  delete form;
}

void TIWApplication::ProcessReleases() {
  // A show handler may release or show pages again; a few rounds settle it.
  for (int round = 0; round < 8; ++round) {
    long before = stack_.empty() ? 0 : stack_.back()->SerialNumber();
    std::vector<TIWAppForm*> doomed;
    for (TIWAppForm* f : forms_) {
      if (f->released_) doomed.push_back(f);
    }
    bool empty_stack = stack_.empty();
    if (doomed.empty() && !empty_stack) return;
    for (TIWAppForm* f : doomed) DestroyForm(f);
    if (stack_.empty()) {
      // The session always has a page: a new main page takes the place of
      // the last one released.
      try {
        TIWAppForm* main = detail::CreateMainForm(this);
        if (main) main->Show();
      } catch (const std::exception& e) {
        messages_.push_back(e.what());
      }
      if (stack_.empty()) return;
      continue;
    }
    TIWAppForm* after = stack_.back();
    if (after->SerialNumber() != before) {
      try {
        after->IWAppFormShow();
      } catch (const std::exception& e) {
        messages_.push_back(e.what());
      }
    }
  }
}

Response TIWApplication::Handle(const Request& request) {
  // Failures go up to the server's one catch (SessionManager::Serve).
  CurrentApplicationScope scope(this);
  // A paused event ends first: this request must find the pages as it left
  // them; its reply waits for the end of its pause.
  if (paused_) finished_.push_back(PageEngine::Resume(*this));
  instance_.clear();
  if (request.path == "/") {
    if (request.method == "GET") return PageEngine::RenderActive(*this);
    if (request.method == "HEAD") {
      // Rendering would use up the page's load-time script.
      Response r;
      r.headers["Cache-Control"] = "no-store";
      return r;
    }
    return error_pages::FailureResponse(405, "Método não permitido.");
  }
  if (request.path == kSubmitPath) {
    if (request.method == "POST") return PageEngine::Submit(*this, request);
    // A reload of the submit address shows the page.
    Response r;
    r.status = 303;
    r.headers["Location"] = "/";
    return r;
  }
  if (request.path == "/$/state") {
    if (request.method == "POST") return PageEngine::State(*this, request);
    return error_pages::FailureResponse(405, "Método não permitido.");
  }
  if (request.path == "/$/async") {
    if (request.method == "POST") return PageEngine::Async(*this, request);
    return error_pages::FailureResponse(405, "Método não permitido.");
  }
  return error_pages::FailureResponse(404, "Endereço desconhecido.");
}

Response TIWApplication::Resume() {
  CurrentApplicationScope scope(this);
  if (!finished_.empty()) {
    Response r = std::move(finished_.front());
    finished_.pop_front();
    return r;
  }
  if (paused_) return PageEngine::Resume(*this);
  return SessionApp::Resume();
}

std::string TIWApplication::DescribeRequest(const Request& request) const {
  TIWAppForm* form = ActiveForm();
  std::string where = "página " + (form ? form->ClassName() : std::string("(nenhuma)"));
  std::string event = request.method + " " + request.path;
  if (request.method == "POST") {
    for (const auto& [name, value] : KeepPostedFields(request)) {
      if ((name == "IW_EVENT" || name == "IW_ACTION") && !value.empty())
        // A name no page of ours has: its size, so the line keeps what failed.
        event = value.size() <= 100
                    ? value
                    : "(nome de evento de " + std::to_string(value.size()) + " bytes)";
    }
  }
  return where + ", evento " + event;
}

}  // namespace web
