// The browsers' sessions: one per browser, named by a cookie, each owning the
// application state (SessionApp) that the SessionFactory made for it.
//
// Threads. Find and Count may be called from any thread. Serve and
// CreateAndServe run application code and wait on it: call them on a worker
// of the pool, Serve through the session's strand so that the requests of
// one session queue up without holding workers while they wait. A reaper
// thread (StartReaper) ends sessions idle for the timeout that it can lock;
// a session inside a request is locked and is never ended; it also gives
// freed memory back to the system when sessions end and once a minute
// (glibc keeps it in its per-thread arenas otherwise). EndAll ends
// every session; call it when no worker runs application code any more.
// Ending a session removes the files given to it (see session_files.h) and
// closes its live notice streams (live_topics.h).
//
// A request stuck inside the database. Serve runs a request under an
// activity whose stuck handler (rtl/activity.h) the database layer calls
// when a call passed the wait limit and its cancel did not end it. The
// request is then answered on its behalf (error_pages::DatabaseStuck), and so is
// every request of the session queued behind it or arriving while it stays
// (Admit: error_pages::StillWaiting, at once, without a worker); those are never
// run. The stuck worker keeps the session locked; when it comes back its
// late answer is dropped (PendingAnswer), the log says how long it took, and
// the session goes on. A new session's first request is watched the same
// way while the factory makes its application (database attach and first
// reads): the session is published, locked, before the factory runs, so
// the stuck answer carries its cookie and the browser's next requests find
// it (answered at once while it waits); once made it is whole, and a
// factory that fails takes it back (a later request gets the ended-session
// page, whose link starts a new one).
#pragma once

#include <atomic>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "rtl/activity.h"
#include "web/app_handler.h"
#include "web/server/log_throttle.h"
#include "web/server/pending_answer.h"

namespace web {

using LogFunction = std::function<void(const std::string&)>;

// Caps on live sessions, overall and per client address; 0: none.
struct SessionLimits {
  std::size_t total = 0;
  std::size_t per_address = 0;
};

class SessionManager {
 public:
  using Limits = SessionLimits;
  using Executor = boost::asio::thread_pool::executor_type;
  using Clock = std::chrono::steady_clock;

  // Name of the cookie that carries the session identifier.
  static constexpr std::string_view kCookieName = "SID";

  // One browser's session.
  class Session : public std::enable_shared_from_this<Session> {
   public:
    // `cookie`: the Set-Cookie value that names it (SessionManager::CookieFor).
    Session(std::string id, std::string address, std::unique_ptr<SessionApp> app, Executor pool,
            std::string cookie);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Work posted here runs on the pool, never two pieces at once.
    boost::asio::strand<Executor>& strand() { return strand_; }

   private:
    friend class SessionManager;
    void Touch() { last_access_.store(Clock::now().time_since_epoch().count()); }
    // The request's turn in the application (lock_ held): false when it was
    // answered while it queued (it does not run). A resumed one always runs.
    bool Begin(const std::shared_ptr<PendingAnswer>& answer, bool resume);
    // The request left the application (lock_ held); how long it ran when
    // it had been answered as stuck, else zero.
    Clock::duration End(const std::shared_ptr<PendingAnswer>& answer);
    // Told by the database layer (any thread): the request is stuck.
    void Stuck(const std::shared_ptr<PendingAnswer>& answer, std::chrono::milliseconds limit);

    const std::string id_;
    const std::string address_;  // client address that created it (the per-address cap)
    const std::string cookie_;   // the Set-Cookie value naming it
    boost::asio::strand<Executor> strand_;
    std::mutex lock_;                         // held for each whole Handle call and while ending
    // Guarded by lock_; null while the first request makes it and once the session ended.
    std::unique_ptr<SessionApp> app_;
    std::atomic<Clock::rep> last_access_{0};  // time of the last request's start or end
    // Taken alone, or inside lock_ (never the other way round).
    std::mutex waits_mutex_;
    std::vector<std::shared_ptr<PendingAnswer>> queued_;  // admitted, not begun; waits_mutex_
    std::shared_ptr<PendingAnswer> running_;              // inside the application; waits_mutex_
    Clock::time_point running_since_;                     // guarded by waits_mutex_
    std::shared_ptr<PendingAnswer> stuck_;  // answered as stuck, not back yet; waits_mutex_
  };

  // `secure_cookies`: the session cookie carries Secure (HTTPS through a proxy).
  SessionManager(SessionFactory factory, Executor pool, std::chrono::milliseconds timeout,
                 LogFunction log, Limits limits = {}, bool secure_cookies = false);
  ~SessionManager();  // stops the reaper and ends every session
  SessionManager(const SessionManager&) = delete;
  SessionManager& operator=(const SessionManager&) = delete;

  // The live session with this identifier (its idle time restarts), or null.
  std::shared_ptr<Session> Find(std::string_view id);

  // A request of the session arrives (any thread; `reply` sends its
  // answer). Returns what Serve answers through; null when the session's
  // work is stuck in the database: the request was answered at once and is
  // not to be served.
  std::shared_ptr<PendingAnswer> Admit(Session& session, std::shared_ptr<const Request> request,
                                       PendingAnswer::Reply reply);

  // Runs the session's application for one request with the session locked.
  // An ended session gets the expired-session page. This is the one catch of
  // a request's failures: a throwing application gets the failed-request
  // page, and every failure (thrown, or reported in Response::failure) one
  // log line. Never throws. With `answer` (from Admit), give it the result
  // (answer->Give): a request answered on its behalf meanwhile drops it.
  Response Serve(Session& session, const Request& request,
                 const std::shared_ptr<PendingAnswer>& answer = nullptr);

  // The same for the rest of a request whose answer asked for a pause
  // (Response::resume_after): SessionApp::Resume with the session locked.
  Response Resume(Session& session, const Request& request,
                  const std::shared_ptr<PendingAnswer>& answer = nullptr);

  // Makes a new session through the factory and serves its first request;
  // the response sets the session cookie. The factory runs with the new
  // session's id current (CurrentSessionId), so what it gives the session
  // (files, live topics) is the session's; a failed start takes them back. If the factory throws,
  // the answer is an error page naming the failure and no session is kept. With a cap reached the
  // answer is the "servidor cheio" page (503), logged at most once a minute, and the factory is not
  // called. Never throws.
  Response CreateAndServe(const Request& request,
                          const std::shared_ptr<PendingAnswer>& answer = nullptr);

  // True when the request may start a session: a GET of a page path by a
  // client loading a document (Sec-Fetch-Dest, when sent, is a document,
  // never a frame; Accept, when sent, takes HTML).
  static bool IsPageLoad(const Request& request);

  // Answer to a new browser while the caps are reached (503, Portuguese).
  static Response Full();

  // Answer to a cookie that names no live session: a page saying the session
  // ended, with a link that starts a new one; the stale cookie is cleared.
  Response Expired() const;

  // Answer while the server is stopping (503).
  static Response Unavailable();

  // Starts the thread that ends idle sessions (checks a few times per timeout).
  void StartReaper();

  // One pass of the reaper, now.
  void ReapIdle();

  // Ends every session (their SessionApp destroyed) and refuses new ones.
  void EndAll();

  // Like EndAll but leaves the sessions inside a request alone (a stop that
  // cannot wait for them); returns how many were left.
  std::size_t EndIdle();

  std::size_t Count() const;

 private:
  // Serve and Resume: `resume` picks the application's call.
  Response Run(Session& session, const Request& request, bool resume,
               const std::shared_ptr<PendingAnswer>& answer);
  // Run's application call, with the session locked; `where` names it.
  Response RunApp(Session& session, const Request& request, bool resume,
                  const std::shared_ptr<PendingAnswer>& answer, std::string& where);
  // The handler told when the request's work is stuck in the database (null without `answer`).
  static std::shared_ptr<const rtl::StuckHandler> StuckHandlerFor(
      Session& session, const std::shared_ptr<PendingAnswer>& answer);
  // A request that came back `ran` after it was answered as stuck (nothing
  // when `ran` is zero: it was not): a log line, and its session's next
  // reply tells the user whether it was completed (its handler ended without
  // a failure) or not. On the session's worker, with the session locked.
  void LateEnd(Session& session, Clock::duration ran, const std::string& where, bool completed);
  void ReaperLoop();
  // The session cookie: HttpOnly (no script reads it), SameSite=Strict (no
  // other site's page or link sends it), Secure with secure_cookies_.
  std::string CookieFor(const std::string& id) const;
  std::string CookieAttributes() const;  // "; HttpOnly; SameSite=Strict[; Secure]"
  // Takes a place for a new session of `address`; false when a cap is reached.
  bool Reserve(const std::string& address);
  void Release(const std::string& address);  // gives back a place taken by Reserve

  const SessionFactory factory_;
  const Executor pool_;
  const std::chrono::milliseconds timeout_;
  const LogFunction log_;
  const Limits limits_;
  const bool secure_cookies_;
  LogThrottle full_log_;

  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<Session>> sessions_;  // guarded by mutex_
  bool closed_ = false;                                                 // guarded by mutex_
  std::size_t places_ = 0;  // sessions live or being created; guarded by mutex_
  std::unordered_map<std::string, std::size_t> per_address_;  // the same by address; mutex_
  std::condition_variable reaper_wake_;                       // with mutex_
  std::thread reaper_;
};

}  // namespace web
