// web/page/application.h: TIWApplication, the page framework's state of one
// session, and the current-request accessor.
//
// The server creates one TIWApplication per session through the factory of
// server_controller.h and calls Handle() for "/" and "/$/..." on a worker
// thread with the session locked. Handle() answers:
//   GET  /           the active page, rendered in full (with its load-time script)
//   POST /$/submit   an ordinary submit: store the posted values, run the
//                    clicked control's OnClick, release pages, then 303 to "/"
//   POST /$/async    an asynchronous event: store the changed controls'
//                    values, run the handler, reply with JSON (control updates,
//                    then scripts in the order added)
//   POST /$/state   the browser says where the page is (its IW_STATE); 204
// Handle() does not catch: what a page's handler throws becomes a message in
// the page (and Response::failure), anything else goes up to the server.
// While Handle() (or the session factory) runs, CurrentApplication() returns
// this session's application on that thread; elsewhere it returns nullptr.
//
// The application owns its pages (the page stack) and the Data slot (the
// session's data module); pages are destroyed before Data.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "web/app_handler.h"
#include "web/page/object.h"

namespace web {

class TIWAppForm;
SessionFactory MakeSessionFactory();

// The scripts of the current asynchronous reply.
class TIWCallBackResponse {
 public:
  // Adds a script; the browser runs each script on its own, in the order
  // added, after the reply's control updates.
  void AddJavaScriptToExecute(const std::string& script) { scripts_.push_back(script); }
  const std::vector<std::string>& Scripts() const { return scripts_; }
  void Clear() {
    scripts_.clear();
    rest_ = {};
  }

  // Ends the handler's part of an asynchronous event with a pause: `rest`
  // runs after `delay` (no worker thread waits meanwhile; another request
  // of the session ends the pause early), then the reply carries what both
  // parts did. A handler that fails before its end drops `rest`.
  void ContinueAfter(std::chrono::milliseconds delay, std::function<void()> rest) {
    rest_ = {delay, std::move(rest)};
  }
  struct Continuation {
    std::chrono::milliseconds delay{0};
    std::function<void()> rest;  // empty: none
  };
  Continuation TakeContinuation() { return std::exchange(rest_, {}); }

 private:
  std::vector<std::string> scripts_;
  Continuation rest_;
};

// Keeps an object of any class in the Data slot (see TIWApplication::SetData).
template <class T>
class TDataHolder : public TObjectBase {
 public:
  explicit TDataHolder(std::unique_ptr<T> object) : object_(std::move(object)) {}
  T* Get() const { return object_.get(); }

 private:
  std::unique_ptr<T> object_;
};

class TIWApplication : public SessionApp, public TObject {
 public:
  TIWApplication();
  ~TIWApplication() override;

  // The session's data object; destroyed with the session, after the pages.
  std::unique_ptr<TObjectBase> Data;
  // Stores an object of a class that does not derive from TObjectBase.
  template <class T>
  void SetData(std::unique_ptr<T> object) {
    if constexpr (std::is_base_of_v<TObjectBase, T>) {
      Data = std::move(object);
    } else {
      Data = std::make_unique<TDataHolder<T>>(std::move(object));
    }
  }
  // The Data object as T (stored directly or through SetData); nullptr when
  // the slot is empty or holds something else.
  template <class T>
  T* DataAs() const {
    if constexpr (std::is_base_of_v<TObjectBase, T>) {
      return dynamic_cast<T*>(Data.get());
    } else {
      auto* holder = dynamic_cast<TDataHolder<T>*>(Data.get());
      return holder ? holder->Get() : nullptr;
    }
  }

  // Scripts for the reply of the current asynchronous event. Outside an
  // asynchronous event they go into the load-time script of the page that is
  // rendered next.
  TIWCallBackResponse* CallBackResponse() { return &callback_; }
  // Shows the text in a browser alert box (after the reply or page load).
  void ShowMessage(const std::string& text);
  // The application folder (the server executable's folder) with a trailing '/'.
  std::string ApplicationPath() const;
  // The page on top of the stack; nullptr only before the first Show().
  TIWAppForm* ActiveForm() const { return stack_.empty() ? nullptr : stack_.back(); }
  // True while an asynchronous event is being processed.
  bool IsCallBack() const { return in_callback_; }
  // Expires when this session's application ends: work queued for the
  // session elsewhere (a print waiting its turn) checks it, from any
  // thread, to know whether anyone is still there.
  std::weak_ptr<const void> Presence() const { return presence_; }
  // The page instance (one rendering of a page: a tab) the current request
  // came from, or the one being rendered; "" outside a request. An action
  // started in one instance (a booking under way) belongs to it.
  const std::string& CurrentInstance() const { return instance_; }

  // ---- for the page engine ----
  // Marks the span of an asynchronous event's handler (see IsCallBack).
  void SetInCallBack(bool on) { in_callback_ = on; }
  void SetCurrentInstance(std::string token) { instance_ = std::move(token); }
  // Removes released pages; runs the show handler of a page that became
  // active again (its errors become alert messages). Makes a new main page
  // when the stack would be empty.
  void ProcessReleases();
  // The scripts that end a rendering of `form` or an asynchronous reply, in
  // their one order: reply scripts, the page's load-time scripts (windows
  // shown, then its init code), then the messages as alerts. Empties them all.
  std::vector<std::string> TakeReplyScripts(TIWAppForm& form);
  // The asynchronous event paused by ContinueAfter, waiting for its rest.
  struct PausedEvent {
    long page = 0;         // serial number of the page it came from
    std::string instance;  // the page instance (tab) of its request
    std::function<void()> rest;
  };
  std::optional<PausedEvent>& Paused() { return paused_; }
  // Drops the reply scripts and the page's load-time scripts of a failed
  // event; the messages wait for the next reply.
  void DropReplyScripts(TIWAppForm& form);

  Response Handle(const Request& request) override;
  // The reply of the paused event (its rest runs now), or the one it got
  // when another request ended its pause early.
  Response Resume() override;
  std::string DescribeRequest(const Request& request) const override;
  // A message for the next reply (see ShowMessage).
  void TellLater(const std::string& text) override { messages_.push_back(text); }

 private:
  friend class TIWAppForm;
  friend SessionFactory MakeSessionFactory();
  void Adopt(TIWAppForm* form);
  void Forget(TIWAppForm* form);
  void PushOrRaise(TIWAppForm* form);
  void DestroyForm(TIWAppForm* form);

  std::vector<TIWAppForm*> forms_;  // all pages, owned, creation order
  std::vector<TIWAppForm*> stack_;  // bottom .. top (active)
  TIWCallBackResponse callback_;
  std::vector<std::string> messages_;  // ShowMessage texts not yet shown
  bool in_callback_ = false;
  std::string instance_;  // see CurrentInstance
  std::optional<PausedEvent> paused_;  // see Paused
  std::deque<Response> finished_;      // replies of pauses ended early, oldest first
  long next_serial_ = 1;
  bool destroying_ = false;
  const std::shared_ptr<const int> presence_ = std::make_shared<const int>(0);  // see Presence
};

// The application of the session whose request this thread is processing;
// nullptr outside a request.
TIWApplication* CurrentApplication();

// Sets CurrentApplication() for its lifetime (restoring the previous value).
class CurrentApplicationScope {
 public:
  explicit CurrentApplicationScope(TIWApplication* app);
  ~CurrentApplicationScope();
  CurrentApplicationScope(const CurrentApplicationScope&) = delete;
  CurrentApplicationScope& operator=(const CurrentApplicationScope&) = delete;

 private:
  TIWApplication* previous_;
};

// The application folder with a trailing '/': the folder of the running
// executable unless SetApplicationPath was called (tests, tools). Set it
// before serving starts; any thread may read it afterwards.
std::string ApplicationFolder();
void SetApplicationPath(const std::string& folder);

}  // namespace web
