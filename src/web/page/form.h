// web/page/form.h: TIWAppForm, the base of every page.
//
// How page code uses this
// -----------------------
//   #include "web/page/iw.h"
//   class Tfpesqpacientes : public web::TIWAppForm {
//    public:
//     explicit Tfpesqpacientes(web::TIWApplication* AOwner) : TIWAppForm(AOwner) {
//       EDPESQUISA = new web::TIWEdit(this, "EDPESQUISA");  // element id EDPESQUISA
//       EDPESQUISA->Css = "form-control";
//       EDPESQUISA->ScriptEvents.Add("onKeyUp", {"if (event.keyCode == 13)", "{",
//                                                 "   BTNPESQ.click();", "} ", "return true;"});
//       btnpesq = new web::TIWButton(this, "btnpesq");      // caption "btnpesq"
//       btnpesq->OnClick = [this](web::TObject* Sender) { btnpesqClick(Sender); };
//       IWTemplateProcessorHTML1->OnUnknownTag =
//           [this](const std::string& AName, std::string& VValue) {
//             IWTemplateProcessorHTML1UnknownTag(AName, VValue); };
//     }
//     void IWAppFormCreate() override { ... }   // creation handler
//     void IWAppFormShow() override { ... }     // show handler (each Show and re-activation)
//     web::TIWEdit* EDPESQUISA; web::TIWButton* btnpesq;
//   };
//   // opening a page from a handler; the application owns it:
//   (new Tfpesqpacientes(WebApplication()))->Show();
//   // closing it: Release();  (removed after the request; the page below is shown again)
//
// The creation handler runs once, just before the page is first shown (or
// rendered). The page is rendered through its template file (Templates/
// <class name without leading T>.html, see template_processor.h); without
// one, the default layout places the controls at their Left/Top.
// AddToInitProc appends to the load-time script, which runs once after the
// next full rendering of the page, or in the reply when the next rendering is
// an asynchronous reply; it is emptied after each rendering. During an
// asynchronous event, WebApplication()->CallBackResponse()->
// AddJavaScriptToExecute adds reply scripts; RepaintControl() re-renders a
// control; changed control values travel back by themselves.
//
// Threads: a page, its controls and its handlers are used only on the worker
// thread that holds its session's lock (one request per session at a time),
// so page code takes no locks. Pages are owned by their TIWApplication.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "web/page/control.h"
#include "web/page/controls.h"
#include "web/page/db_controls.h"
#include "web/page/modal_window.h"
#include "web/page/object.h"
#include "web/page/template_processor.h"

namespace web {

class TIWApplication;

enum TConnectionMode { cmAny, cmSecure, cmNonSecure };

// ActiveControl: assigning a control focuses it in the browser after the
// next rendering or asynchronous reply.
class TActiveControlRef {
 public:
  TActiveControlRef& operator=(TIWControl* control) {
    control_ = control;
    pending_ = control != nullptr;
    return *this;
  }
  TIWControl* operator->() const { return control_; }
  operator TIWControl*() const { return control_; }
  bool Pending() const { return pending_; }
  void ClearPending() { pending_ = false; }

 private:
  TIWControl* control_ = nullptr;
  bool pending_ = false;
};

class TIWAppForm : public TObject {
 public:
  explicit TIWAppForm(TIWApplication* AOwner);

  // ---- page settings (defaults as every page of this system uses them) ----
  TIWTemplateProcessorHTML* IWTemplateProcessorHTML1;  // created with the page
  TIWTemplateProcessorHTML* LayoutMgr;                 // nullptr: default layout
  bool LockUntilLoaded = true;
  bool LockOnSubmit = true;
  bool RenderInvisibleControls = true;
  bool AllowPageAccess = true;
  TConnectionMode ConnectionMode = cmAny;
  bool ShowHint = true;
  bool XPTheme = true;
  bool HandleTabs = false;
  bool LeftToRight = true;
  struct {
    bool Fixed = false;
  } Background;
  std::string Title;  // replaces the template's <title> when set
  TActiveControlRef ActiveControl;

  // ---- handlers ----
  // Creation: runs once, before the page is first shown. Show: runs on each
  // Show() and whenever the page becomes active again after the page above
  // it was released. The defaults call OnCreate / OnShow when set.
  virtual void IWAppFormCreate();
  virtual void IWAppFormShow();
  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;

  // ---- operations ----
  // Puts the page on top of the session's page stack (moving it there if it
  // is lower) and runs its show handler (and first its creation handler).
  void Show();
  // Takes the page off the stack at the end of the request and destroys it;
  // the page below becomes active and its show handler runs.
  void Release();
  // Appends text to the load-time script (see above).
  void AddToInitProc(const std::string& script);
  TIWApplication* WebApplication() const { return app_; }
  // The class name used by the template naming rule ("Tfprincipal").
  // Defaults to the C++ class name without namespaces.
  virtual std::string ClassName() const;

  // Controls and components by name, without case; nullptr when absent.
  TComponent* FindComponent(const std::string& name) const;
  TIWControl* FindControl(const std::string& name) const;
  const std::vector<TIWControl*>& Controls() const { return controls_; }

  // Runs before a full rendering of a page already rendered once that has no
  // load-time scripts waiting (a reload, Back or Forward, a second tab, the
  // page after a refused submit): it adds the scripts that rebuild what the
  // browser showed (the agenda's calendar). Its failures become messages.
  std::function<void()> OnRebuild;

  // ---- for the page engine ----
  // Runs the creation handler unless it ran already.
  void EnsureCreated();
  // The load-time scripts in their order (the windows shown since the last
  // rendering, then the init code); empties both.
  std::vector<std::string> TakeLoadScripts();
  // True while load-time scripts wait for the next rendering.
  bool HasLoadScripts() const { return !init_proc_.empty() || !shown_windows_.empty(); }
  // What the browser shows of this page: the ids placed by the last full
  // rendering and each control's state as last sent.
  // `instances` holds the tokens of the latest renderings (tabs, reloads),
  // newest last: a post must carry one of them.
  struct BrowserView {
    std::set<std::string> placed;
    std::map<std::string, ControlState> sent;
    std::deque<std::string> instances;
    // What the browser says of where it is (IW_STATE of its latest post:
    // names and values a page's own script keeps, such as the date and view
    // of a calendar); a later rendering shows the same place.
    std::map<std::string, std::string> state;
    // The tab of each rendering in `instances`: a rendering that follows a
    // submit of its tab (the browser posts the earlier token as IW_PREV)
    // carries on that tab, any other is a tab of its own.
    std::map<std::string, std::string> tab_of;
    // The latest submit was refused (its handler failed): the next rendering
    // tells the browser, which puts back what was typed and the open dialog.
    bool refused = false;

    bool Knows(const std::string& token) const;
    // The token of the newest rendering ("" before the first).
    const std::string& Latest() const;
    // Records a new rendering, forgetting the oldest beyond `keep`.
    void AddInstance(const std::string& token, std::size_t keep);
    // The tab of a known `token`; `previous` (IW_PREV, may be null) counts
    // only the first time the token is seen and only if it is known.
    const std::string& Tab(const std::string& token, const std::string* previous);
    // The value of a name in `state`, "" when absent.
    std::string StateOf(const std::string& name) const;
  };
  BrowserView& Browser() { return browser_; }

  bool Released() const { return released_; }
  bool Created() const { return created_; }
  // A number unique within the session, carried by the rendered page.
  long SerialNumber() const { return serial_; }

 protected:
  friend class TIWApplication;
  // Pages are destroyed by their application only.
  ~TIWAppForm() override;

 private:
  friend class TComponent;
  friend class TIWControl;
  friend class TIWModalWindow;
  void Register(TComponent* component);
  void Unregister(TComponent* component);

  TIWApplication* app_;
  long serial_;
  bool created_ = false;
  bool released_ = false;
  bool destroying_ = false;
  std::vector<TComponent*> components_;         // owned, creation order
  std::vector<TIWControl*> controls_;           // the controls among them
  std::map<std::string, TComponent*> by_name_;  // capitals -> component
  std::string init_proc_;                       // load-time script
  std::vector<TIWModalWindow*> shown_windows_;  // shown since the last rendering
  BrowserView browser_;
};

}  // namespace web
