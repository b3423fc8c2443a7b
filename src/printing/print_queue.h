// The one print queue of the server: "send to printer" from every session
// goes through it. At most `max_running` printing programs run at once (two
// in the server); the other prints wait their turn in arrival order. A
// session has at most one pending print per sheet (an appointment's record
// sheet, a day sheet): sending the same one again while it waits or runs is
// refused, not queued.
//
// Hand gives a print to the queue and returns at once: a request handler
// never waits on a printer. The caller reads the outcome with OutcomeOf
// (nothing while it waits or runs). A print carries a check of whether its
// receptionist is still there (their session alive): a print whose
// receptionist has left by its turn is not started. Send is Hand followed
// by a wait of at most the bound given (kStillQueued past it), for callers
// that may wait.
//
// The prints run on the queue's own threads (started as needed, ended when
// the queue is empty). Any thread may call every member; the log is called
// on the queue's threads. The server's queue
// (Shared) lives until the process ends; a queue of a test is destroyed
// only after its prints ended (the destructor waits for them).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "data/settings.h"
#include "printing/printing_program.h"

namespace printing {

class PrintQueue {
 public:
  using Runner = std::function<PrintOutcome(int slot)>;
  // True while the receptionist who sent a print is still there.
  using StillThere = std::function<bool()>;

  struct Job;
  using Ticket = std::shared_ptr<const Job>;
  // A print handed over: its ticket, or (no ticket) the outcome at once,
  // when the queue refused it (already pending, failed to queue).
  struct Handed {
    Ticket ticket;
    PrintOutcome outcome;
  };

  PrintQueue(int max_running, Runner runner);
  ~PrintQueue();
  PrintQueue(const PrintQueue&) = delete;
  PrintQueue& operator=(const PrintQueue&) = delete;

  // The server's queue: two programs at a time, each print run by the
  // runner given to Send.
  static PrintQueue& Shared();

  // Where the outcomes the operator acts on go, one line each
  // (OperatorLine: a sheet left in the spool and its file, a program ended
  // at its limit, a print not started, a failure).
  using Log = std::function<void(const std::string&)>;
  void SetLog(Log log);

  // Queues `print`, named `what` among the prints of `owner` (a session:
  // "14" for a record sheet, "--dia 14/12/2026 todos" for a day sheet).
  // `still_there` empty: the print always starts.
  Handed Hand(const std::string& owner, const std::string& what, std::function<PrintOutcome()> print,
              StillThere still_there = nullptr);

  // The outcome of a handed print once it is done.
  std::optional<PrintOutcome> OutcomeOf(const Ticket& ticket);

  // Queues the print of `slot` for `owner` (a session) and waits at most
  // `wait` for its outcome. `run` prints it (the queue's runner when empty).
  PrintOutcome Send(const std::string& owner, int slot, std::chrono::milliseconds wait,
                    Runner run = nullptr);

  // The same for any sheet: `what` names it among the owner's prints and
  // `print` prints it.
  PrintOutcome Send(const std::string& owner, const std::string& what,
                    std::chrono::milliseconds wait, std::function<PrintOutcome()> print);

  struct Job {
    std::pair<std::string, std::string> key;
    std::function<PrintOutcome()> run;
    StillThere still_there;
    bool done = false;     // guarded by the queue's mutex_
    PrintOutcome outcome;  // guarded by the queue's mutex_
  };

 private:
  void Work();

  const int max_running_;
  const Runner runner_;
  std::mutex mutex_;
  std::condition_variable changed_;                // a print ended or a thread left
  std::deque<std::shared_ptr<Job>> waiting_;       // guarded by mutex_
  std::set<std::pair<std::string, std::string>> pending_;  // waiting or running; mutex_
  int running_ = 0;                                // threads working; guarded by mutex_
  Log log_;                                        // guarded by mutex_
};

}  // namespace printing
