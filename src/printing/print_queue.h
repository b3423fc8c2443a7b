// The one print queue of the server: "send to printer" from every session
// goes through it. At most `max_running` printing programs run at once (two
// in the server); the other prints wait their turn in arrival order. A
// session has at most one pending print per sheet (an appointment's record
// sheet, a day sheet): sending the same one again while it waits or runs is
// refused, not queued.
//
// Send waits for the print's outcome, but only up to the bound it is given,
// so a stuck printer holds no worker thread: past the bound it answers
// kStillQueued and the print goes on by itself. The prints run on the
// queue's own threads (started as needed, ended when the queue is empty).
// Any thread may call Send. The server's queue (Shared) lives until the
// process ends; a queue of a test is destroyed only after its prints ended
// (the destructor waits for them).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "data/settings.h"
#include "printing/printing_program.h"

namespace printing {

class PrintQueue {
 public:
  using Runner = std::function<PrintOutcome(int slot)>;

  PrintQueue(int max_running, Runner runner);
  ~PrintQueue();
  PrintQueue(const PrintQueue&) = delete;
  PrintQueue& operator=(const PrintQueue&) = delete;

  // The server's queue: two programs at a time, each print run by the
  // runner given to Send.
  static PrintQueue& Shared();

  // Queues the print of `slot` for `owner` (a session) and waits at most
  // `wait` for its outcome. `run` prints it (the queue's runner when empty).
  PrintOutcome Send(const std::string& owner, int slot, std::chrono::milliseconds wait,
                    Runner run = nullptr);

  // The same for any sheet: `what` names it among the owner's prints ("dia
  // 14/12/2026 todos", say) and `print` prints it.
  PrintOutcome Send(const std::string& owner, const std::string& what,
                    std::chrono::milliseconds wait, std::function<PrintOutcome()> print);

 private:
  struct Job {
    std::pair<std::string, std::string> key;
    std::function<PrintOutcome()> run;
    bool done = false;     // guarded by the queue's mutex_
    PrintOutcome outcome;  // guarded by the queue's mutex_
  };
  void Work();

  const int max_running_;
  const Runner runner_;
  std::mutex mutex_;
  std::condition_variable changed_;                // a print ended or a thread left
  std::deque<std::shared_ptr<Job>> waiting_;       // guarded by mutex_
  std::set<std::pair<std::string, std::string>> pending_;  // waiting or running; mutex_
  int running_ = 0;                                // threads working; guarded by mutex_
};

}  // namespace printing
