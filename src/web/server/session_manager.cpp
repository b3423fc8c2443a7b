#include "web/server/session_manager.h"

#include <algorithm>
#include <exception>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "rtl/activity.h"
#include "rtl/error.h"
#include "web/common/error_pages.h"
#include "web/server/live_topics.h"
#include "web/server/session_files.h"
#include "web/common/session_id.h"

namespace web {

using error_pages::HtmlResponse;

namespace {

// Gives freed memory back to the system. glibc keeps freed blocks in the
// arena of the thread that used them (one per worker thread), so without
// this a long-running server keeps the peak of every arena for good: the
// memory of ended sessions, and that of requests whose answers grow with
// the agenda (a doctor's calendar script).
constexpr auto kReturnMemoryEvery = std::chrono::minutes(1);

// What a new session's first request does before the application has it.
constexpr char kMaking[] = "início da sessão";

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

SessionManager::Session::Session(std::string id, std::string address,
                                 std::unique_ptr<SessionApp> app, Executor pool, std::string cookie)
    : id_(std::move(id)),
      address_(std::move(address)),
      cookie_(std::move(cookie)),
      strand_(boost::asio::make_strand(pool)),
      app_(std::move(app)) {
  Touch();
}

SessionManager::SessionManager(SessionFactory factory, Executor pool,
                               std::chrono::milliseconds timeout, LogFunction log, Limits limits,
                               bool secure_cookies)
    : factory_(std::move(factory)),
      pool_(pool),
      timeout_(timeout),
      log_(std::move(log)),
      limits_(limits),
      secure_cookies_(secure_cookies) {}

SessionManager::~SessionManager() {
  EndAll();
}

std::shared_ptr<SessionManager::Session> SessionManager::Find(std::string_view id) {
  if (!IsSessionIdShape(id)) return nullptr;
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(std::string(id));
  if (it == sessions_.end()) return nullptr;
  it->second->Touch();  // under mutex_, so the reaper cannot pick it in this pass
  return it->second;
}

std::shared_ptr<PendingAnswer> SessionManager::Admit(Session& session,
                                                     std::shared_ptr<const Request> request,
                                                     PendingAnswer::Reply reply) {
  auto answer = std::make_shared<PendingAnswer>(std::move(request), std::move(reply));
  {
    std::lock_guard lock(session.waits_mutex_);
    if (!session.stuck_) {
      session.queued_.push_back(answer);
      return answer;
    }
  }
  answer->Give(error_pages::StillWaiting(answer->request()));
  return nullptr;
}

bool SessionManager::Session::Begin(const std::shared_ptr<PendingAnswer>& answer, bool resume) {
  std::lock_guard lock(waits_mutex_);
  std::erase(queued_, answer);
  if (!resume && answer->Claimed()) return false;
  running_ = answer;
  running_since_ = Clock::now();
  return true;
}

SessionManager::Clock::duration SessionManager::Session::End(
    const std::shared_ptr<PendingAnswer>& answer) {
  std::lock_guard lock(waits_mutex_);
  if (running_ == answer) running_.reset();
  if (stuck_ != answer) return Clock::duration::zero();
  stuck_.reset();
  return Clock::now() - running_since_;
}

void SessionManager::Session::Stuck(const std::shared_ptr<PendingAnswer>& answer,
                                    std::chrono::milliseconds limit) {
  std::vector<std::shared_ptr<PendingAnswer>> queued;
  bool mine;
  {
    std::lock_guard lock(waits_mutex_);
    if (running_ != answer) return;  // back already
    mine = answer->Claim();          // not when the worker answered it and went on (a pause)
    stuck_ = answer;
    queued.swap(queued_);
  }
  if (mine) {
    // With the cookie: a browser whose first request this is (its session
    // still being made) finds the session with its next one.
    Response r = error_pages::DatabaseStuck(answer->request(), limit);
    r.headers["Set-Cookie"] = cookie_;
    answer->Send(std::move(r));
  }
  for (const auto& q : queued) q->Give(error_pages::StillWaiting(q->request()));
}

Response SessionManager::Serve(Session& session, const Request& request,
                               const std::shared_ptr<PendingAnswer>& answer) {
  return Run(session, request, false, answer);
}

Response SessionManager::Resume(Session& session, const Request& request,
                                const std::shared_ptr<PendingAnswer>& answer) {
  return Run(session, request, true, answer);
}

Response SessionManager::Run(Session& session, const Request& request, bool resume,
                             const std::shared_ptr<PendingAnswer>& answer) {
  std::lock_guard lock(session.lock_);
  if (answer && !session.Begin(answer, resume)) return {};  // answered while it queued
  std::string where;
  Response response = RunApp(session, request, resume, answer, where);
  if (!answer) return response;
  LateEnd(session, session.End(answer), where, response.failure.empty());
  return response;
}

void SessionManager::LateEnd(Session& session, Clock::duration ran, const std::string& where,
                             bool completed) {
  if (ran <= Clock::duration::zero()) return;
  const std::string seconds =
      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(ran).count());
  if (log_)
    log_("Pedido que esperava o banco de dados terminou após " + seconds + " s (sessão " +
         session.id_.substr(0, 8) + ", " + where + "); a resposta já tinha sido dada; " +
         (completed ? "ele foi concluído" : "ele não foi concluído"));
  // Its user was told it might still be done: now they read which.
  if (session.app_)
    session.app_->TellLater(
        completed ? "A operação que aguardava o banco de dados terminou após " + seconds +
                        " s e foi concluída. Confira a agenda."
                  : "A operação que aguardava o banco de dados terminou após " + seconds +
                        " s sem ser concluída. Confira a agenda antes de repeti-la.");
}

std::shared_ptr<const rtl::StuckHandler> SessionManager::StuckHandlerFor(
    Session& session, const std::shared_ptr<PendingAnswer>& answer) {
  if (!answer) return nullptr;
  return std::make_shared<const rtl::StuckHandler>(
      [session = session.shared_from_this(), answer](std::chrono::milliseconds limit) {
        session->Stuck(answer, limit);
      });
}

Response SessionManager::RunApp(Session& session, const Request& request, bool resume,
                                const std::shared_ptr<PendingAnswer>& answer, std::string& where) {
  if (!session.app_) return Expired();
  session.Touch();
  Response response;
  // The one catch of a request's failures: the browser gets the failure page,
  // the operator one line naming the session (by the start of its id only),
  // the page and the event. A failure the application answered itself (a
  // handler's message) gets the same line.
  try {
    where = session.app_->DescribeRequest(request);
  } catch (...) {
    where = request.method + " " + request.path;
  }
  // Named for the log lines other threads write about this request (a
  // database call cancelled for waiting too long); told when it is stuck.
  rtl::ActivityScope activity("sessão " + session.id_.substr(0, 8) + ", " + where,
                              StuckHandlerFor(session, answer));
  auto log_failure = [&](const std::string& message) {
    if (log_) log_("Erro na sessão " + session.id_.substr(0, 8) + ", " + where + ": " + message);
  };
  auto failed = [&](const std::string& message) {
    log_failure(message);
    response = error_pages::FailureResponse(500, message);
  };
  const CurrentSessionScope current(session.id_);
  try {
    response = resume ? session.app_->Resume() : session.app_->Handle(request);
    if (!response.failure.empty()) log_failure(response.failure);
  } catch (const std::exception& e) {
    const auto* error = dynamic_cast<const rtl::Error*>(&e);
    if (error && error->AlreadyLogged())
      response = error_pages::FailureResponse(503, error->UserMessage());
    else
      failed(e.what());
  } catch (...) {
    failed("erro desconhecido");
  }
  session.Touch();
  return response;
}

bool SessionManager::Reserve(const std::string& address) {
  std::lock_guard lock(mutex_);
  if (limits_.total && places_ >= limits_.total) return false;
  std::size_t& mine = per_address_[address];
  if (limits_.per_address && mine >= limits_.per_address) return false;
  ++places_;
  ++mine;
  return true;
}

void SessionManager::Release(const std::string& address) {
  std::lock_guard lock(mutex_);
  if (places_) --places_;
  auto it = per_address_.find(address);
  if (it != per_address_.end() && --it->second == 0) per_address_.erase(it);
}

bool SessionManager::IsPageLoad(const Request& request) {
  if (request.method != "GET" || !IsPagePath(request.path)) return false;
  if (auto it = request.headers.find("sec-fetch-dest"); it != request.headers.end()) {
    const std::string& dest = it->second;
    // Never a frame: no page of ours is framed (the answers forbid it), and
    // hidden frames of another site's page would take the address's places.
    if (dest != "document") return false;
  }
  if (auto it = request.headers.find("accept"); it != request.headers.end()) {
    const std::string& accept = it->second;
    if (accept.find("text/html") == std::string::npos && accept.find("*/*") == std::string::npos)
      return false;
  }
  return true;
}

Response SessionManager::Full() {
  Response r = HtmlResponse(503, error_pages::ServerFull());
  r.headers["Retry-After"] = "30";
  return r;
}

Response SessionManager::CreateAndServe(const Request& request,
                                        const std::shared_ptr<PendingAnswer>& answer) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return Unavailable();
  }
  if (!Reserve(request.client_address)) {
    long skipped = 0;
    if (log_ && full_log_.Allow("cheio", &skipped)) {
      std::string line = "Servidor cheio: nova sessão recusada para " + request.client_address +
                         " (" + std::to_string(Count()) + " sessões abertas";
      if (skipped) line += ", mais " + std::to_string(skipped) + " recusas no último minuto";
      log_(line + ")");
    }
    return Full();
  }
  // The place goes back unless a session is kept.
  struct Place {
    SessionManager* manager;
    const std::string& address;
    bool kept = false;
    ~Place() {
      if (!kept) manager->Release(address);
    }
  } place{this, request.client_address};

  // What the application gives the session while making it (a live topic
  // its first page listens to) is the new session's: its id is current.
  struct Made {
    std::string id;
    bool kept = false;
    ~Made() {
      if (kept || id.empty()) return;
      SessionFiles::Shared().EndSession(id);
      LiveTopics::Shared().EndSession(id);
    }
  } made;
  std::shared_ptr<Session> session;
  // Held while the application is made: nobody uses the session before it is whole.
  std::unique_lock<std::mutex> session_lock;
  // Takes back a session published before its application failed.
  auto unpublish = [&] {
    if (!session) return;
    {
      std::lock_guard lock(mutex_);
      auto it = sessions_.find(session->id_);
      if (it != sessions_.end() && it->second == session) sessions_.erase(it);
    }
    if (answer) LateEnd(*session, session->End(answer), kMaking, false);
  };
  try {
    made.id = NewSessionId();
    if (!factory_) throw std::runtime_error("nenhuma aplicação foi registrada no servidor");
    // Published, locked and without an application while the factory runs:
    // when the database keeps the factory waiting, the request is answered
    // as a stuck one is (with the cookie), and the browser's next requests
    // find this session (answered at once while it waits) instead of
    // holding one more worker each with a new one.
    session = std::make_shared<Session>(made.id, request.client_address, nullptr, pool_,
                                        CookieFor(made.id));
    session_lock = std::unique_lock(session->lock_);
    {
      std::lock_guard lock(mutex_);
      if (closed_) return Unavailable();
      if (!sessions_.emplace(made.id, session).second) {  // 128 random bits never collide
        session.reset();
        return HtmlResponse(500,
                            error_pages::SessionStartFailed("identificador de sessão repetido"));
      }
    }
    if (answer) session->Begin(answer, false);
    const CurrentSessionScope current(made.id);
    const rtl::ActivityScope activity("sessão " + made.id.substr(0, 8) + ", " + kMaking,
                                      StuckHandlerFor(*session, answer));
    session->app_ = factory_();
    if (!session->app_) throw std::runtime_error("a aplicação não criou a sessão");
  } catch (const std::exception& e) {
    unpublish();
    // The operator's log gets everything; the browser the user's sentence
    // (a database failure without the engine's text or the file's path).
    const auto* error = dynamic_cast<const rtl::Error*>(&e);
    if (log_ && !(error && error->AlreadyLogged()))
      log_(std::string("Falha ao criar a sessão: ") + e.what());
    return HtmlResponse(500,
                        error_pages::SessionStartFailed(error ? error->UserMessage() : e.what()));
  } catch (...) {
    unpublish();
    if (log_) log_("Falha ao criar a sessão: erro desconhecido");
    return HtmlResponse(500, error_pages::SessionStartFailed("erro desconhecido"));
  }
  {
    std::lock_guard lock(mutex_);
    if (closed_) {  // EndAll took the session from the map and waits for its lock
      session->app_.reset();
      return Unavailable();
    }
  }
  place.kept = true;
  made.kept = true;
  if (answer) LateEnd(*session, session->End(answer), kMaking, true);
  session_lock.unlock();
  // Nobody else knows the id yet, or its first request was answered as stuck
  // and is not run (Begin): the browser's later ones queue behind it.
  Response response = Serve(*session, request, answer);
  response.headers["Set-Cookie"] = session->cookie_;
  return response;
}

Response SessionManager::Expired() const {
  Response r = HtmlResponse(200, error_pages::SessionExpired());
  r.headers["Set-Cookie"] = std::string(kCookieName) + "=; Path=/; Max-Age=0" + CookieAttributes();
  r.headers["X-Session-Expired"] = "1";
  return r;
}

Response SessionManager::Unavailable() {
  return HtmlResponse(503, error_pages::HttpError(503));
}

std::string SessionManager::CookieAttributes() const {
  return secure_cookies_ ? "; HttpOnly; SameSite=Strict; Secure" : "; HttpOnly; SameSite=Strict";
}

std::string SessionManager::CookieFor(const std::string& id) const {
  return std::string(kCookieName) + "=" + id + "; Path=/" + CookieAttributes();
}

void SessionManager::StartReaper() {
  std::lock_guard lock(mutex_);
  if (reaper_.joinable() || closed_) return;
  reaper_ = std::thread([this] { ReaperLoop(); });
}

void SessionManager::ReaperLoop() {
  auto period = std::chrono::duration_cast<std::chrono::milliseconds>(timeout_ / 4);
  if (period < std::chrono::milliseconds(50)) period = std::chrono::milliseconds(50);
  if (period > std::chrono::seconds(10)) period = std::chrono::seconds(10);
  auto returned = Clock::now();
  std::unique_lock lock(mutex_);
  while (!closed_) {
    reaper_wake_.wait_for(lock, period);
    if (closed_) break;
    lock.unlock();
    ReapIdle();
    if (Clock::now() - returned >= kReturnMemoryEvery) {
      returned = Clock::now();
      ReturnFreedMemory();
    }
    lock.lock();
  }
}

void SessionManager::ReapIdle() {
  struct Ending {
    std::shared_ptr<Session> session;
    std::unique_lock<std::mutex> lock;
  };
  std::vector<Ending> ending;
  {
    const auto now = Clock::now().time_since_epoch().count();
    const auto limit = std::chrono::duration_cast<Clock::duration>(timeout_).count();
    std::lock_guard lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      Session& s = *it->second;
      if (now - s.last_access_.load() >= limit) {
        std::unique_lock<std::mutex> session_lock(s.lock_, std::try_to_lock);
        if (session_lock.owns_lock()) {  // a session inside a request stays
          ending.push_back({it->second, std::move(session_lock)});
          it = sessions_.erase(it);
          continue;
        }
      }
      ++it;
    }
  }
  // Destroy the applications outside the map's lock: they may take a while
  // (database detach), and other browsers keep being served meanwhile.
  for (auto& e : ending) {
    e.session->app_.reset();
    Release(e.session->address_);
    SessionFiles::Shared().EndSession(e.session->id_);
    LiveTopics::Shared().EndSession(e.session->id_);
  }
  if (!ending.empty()) ReturnFreedMemory();
}

void SessionManager::EndAll() {
  std::unordered_map<std::string, std::shared_ptr<Session>> all;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    all.swap(sessions_);
    places_ = 0;
    per_address_.clear();
  }
  reaper_wake_.notify_all();
  if (reaper_.joinable() && reaper_.get_id() != std::this_thread::get_id()) reaper_.join();
  for (auto& [id, session] : all) {
    std::lock_guard lock(session->lock_);
    session->app_.reset();
    SessionFiles::Shared().EndSession(id);
    LiveTopics::Shared().EndSession(id);
  }
}

std::size_t SessionManager::EndIdle() {
  std::unordered_map<std::string, std::shared_ptr<Session>> all;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    all.swap(sessions_);
  }
  reaper_wake_.notify_all();
  std::size_t left = 0;
  for (auto& [id, session] : all) {
    std::unique_lock lock(session->lock_, std::try_to_lock);
    if (lock.owns_lock())
      session->app_.reset();
    else
      ++left;
  }
  return left;
}

std::size_t SessionManager::Count() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

}  // namespace web
