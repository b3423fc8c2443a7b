/*
 * Builds and tears down a page, keeps its components by name, and tracks what one browser has seen
 * of it. A page adopts itself into its application and creates its template processor as layout;
 * Register and Unregister keep the name map, the ordered component list and the control, window
 * and active-control references in step. Show runs the creation handler once, puts the page on the
 * application's stack, then runs the show handler. BrowserView keeps a bounded list of instance
 * tokens and maps each to a tab.
 */
#include "web/page/form.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

#include "web/page/application.h"
#include "rtl/strings.h"
#include "web/page/html_util.h"

namespace web {

TIWAppForm::TIWAppForm(TIWApplication* AOwner) : app_(AOwner), serial_(0) {
  if (!app_) throw std::invalid_argument("Uma página precisa da aplicação da sessão como dona");
  app_->Adopt(this);
  // Each page of the application gets the next number from its counter.
  serial_ = app_->next_serial_++;
  // If the template processor cannot be built, the page is taken out of the application before the
  // exception leaves, so no pointer to a half-built page remains there.
  try {
    IWTemplateProcessorHTML1 = new TIWTemplateProcessorHTML(this, "IWTemplateProcessorHTML1");
  } catch (...) {
    app_->Forget(this);
    throw;
  }
  LayoutMgr = IWTemplateProcessorHTML1;
}

TIWAppForm::~TIWAppForm() {
  destroying_ = true;
  // Components are deleted in reverse of their registration order.
  for (auto it = components_.rbegin(); it != components_.rend(); ++it) delete *it;
  components_.clear();
  controls_.clear();
  by_name_.clear();
  // While the application itself is being destroyed, the page does not call back into it.
  if (!app_->destroying_) app_->Forget(this);
}

void TIWAppForm::IWAppFormCreate() {
  if (OnCreate) OnCreate(this);
}

void TIWAppForm::IWAppFormShow() {
  if (OnShow) OnShow(this);
}

void TIWAppForm::EnsureCreated() {
  // created_ is set before the handler runs, so a failing OnCreate is not run again.
  if (created_) return;
  created_ = true;
  try {
    IWAppFormCreate();
  } catch (...) {
    // A page whose creation failed is never shown; it goes at the end of
    // the request.
    released_ = true;
    throw;
  }
}

void TIWAppForm::Show() {
  // A released page is never shown, including one whose creation failed.
  if (released_) return;
  EnsureCreated();
  app_->PushOrRaise(this);
  IWAppFormShow();
}

void TIWAppForm::Release() {
  released_ = true;
}

void TIWAppForm::AddToInitProc(const std::string& script) {
  init_proc_ += script;
}

std::vector<std::string> TIWAppForm::TakeLoadScripts() {
  std::vector<std::string> scripts;
  // Window scripts come before the page's init script; both are emptied, so a second call returns
  // only an empty init script.
  for (TIWModalWindow* w : shown_windows_) scripts.push_back(w->RenderScript());
  scripts.push_back(std::move(init_proc_));
  shown_windows_.clear();
  init_proc_.clear();
  return scripts;
}

std::string TIWAppForm::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // If demangling fails the mangled name is used as it is.
  std::string name = (status == 0 && demangled) ? demangled : mangled;
  std::free(demangled);
  // Drop namespaces and template arguments: "pages::Tfprincipal" -> "Tfprincipal".
  std::size_t angle = name.find('<');
  if (angle != std::string::npos) name.erase(angle);
  std::size_t colon = name.rfind("::");
  if (colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

TComponent* TIWAppForm::FindComponent(const std::string& name) const {
  // The name is upper-cased first, so "dataag" and "DATAAG" find the same component.
  auto it = by_name_.find(rtl::UpperAscii(name));
  return it == by_name_.end() ? nullptr : it->second;
}

TIWControl* TIWAppForm::FindControl(const std::string& name) const {
  // Null for a missing name and for a component that is not a control.
  return dynamic_cast<TIWControl*>(FindComponent(name));
}

void TIWAppForm::Register(TComponent* component) {
  const std::string& key = component->HTMLName();
  // An empty or duplicate name throws before anything is stored, so the map and list stay in step.
  if (key.empty()) throw std::invalid_argument("Um componente da página precisa de nome");
  if (by_name_.count(key)) {
    throw std::invalid_argument("Já existe um componente chamado " + component->Name() +
                                " nesta página");
  }
  by_name_[key] = component;
  components_.push_back(component);
}

void TIWAppForm::Unregister(TComponent* component) {
  by_name_.erase(component->HTMLName());
  components_.erase(std::remove(components_.begin(), components_.end(), component),
                    components_.end());
  // During destruction the dynamic type is already TComponent, so compare
  // addresses instead of casting down.
  controls_.erase(std::remove_if(controls_.begin(), controls_.end(),
                                 [component](TIWControl* c) {
                                   return static_cast<TComponent*>(c) == component;
                                 }),
                  controls_.end());
  shown_windows_.erase(std::remove_if(shown_windows_.begin(), shown_windows_.end(),
                                      [component](TIWModalWindow* w) {
                                        return static_cast<TComponent*>(w) == component;
                                      }),
                       shown_windows_.end());
  // Clears the active control when it is the component being removed, so it never points at a
  // removed control.
  if (static_cast<TIWControl*>(ActiveControl) &&
      static_cast<TComponent*>(static_cast<TIWControl*>(ActiveControl)) == component) {
    ActiveControl = nullptr;
  }
}

bool TIWAppForm::BrowserView::Knows(const std::string& token) const {
  // An empty token is never known, even if one was stored.
  if (token.empty()) return false;
  for (const auto& t : instances)
    if (t == token) return true;
  return false;
}

const std::string& TIWAppForm::BrowserView::Latest() const {
  static const std::string none;
  // A static empty string keeps the returned reference valid when there are no instances.
  return instances.empty() ? none : instances.back();
}

void TIWAppForm::BrowserView::AddInstance(const std::string& token, std::size_t keep) {
  instances.push_back(token);
  // Oldest tokens go, with their tab entries, until at most keep remain; keep 0 empties the list.
  while (instances.size() > keep) {
    tab_of.erase(instances.front());
    instances.pop_front();
  }
}

const std::string& TIWAppForm::BrowserView::Tab(const std::string& token,
                                                const std::string* previous) {
  auto it = tab_of.find(token);
  if (it != tab_of.end()) return it->second;
  std::string tab = token;
  // A new token takes the tab of a known, different previous token, or that token itself when it
  // has no tab yet; e.g. B after known A with tab A gets tab A. Otherwise it names its own tab.
  if (previous && *previous != token && Knows(*previous)) {
    auto prev = tab_of.find(*previous);
    tab = prev != tab_of.end() ? prev->second : *previous;
  }
  // Once stored, a token's tab stays fixed whatever previous is on later calls.
  return tab_of.emplace(token, std::move(tab)).first->second;
}

std::string TIWAppForm::BrowserView::StateOf(const std::string& name) const {
  auto it = state.find(name);
  return it == state.end() ? std::string() : it->second;
}

}  // namespace web
