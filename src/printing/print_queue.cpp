/*
 * Runs handed prints on at most max_running_ detached worker threads, in arrival order, and
 * refuses a second print with the same (owner, what) key while one waits or runs. Hand records the
 * key in pending_, appends the job to waiting_ and starts a worker only when fewer than
 * max_running_ are working. Each worker takes jobs from the front until waiting_ is empty. All
 * this state, and each job's done flag and outcome, is guarded by mutex_, and changed_ wakes Send
 * and the destructor.
 */
#include "printing/print_queue.h"

#include <exception>
#include <thread>

namespace printing {

PrintQueue::PrintQueue(int max_running, Runner runner)
    : max_running_(max_running > 0 ? max_running : 1), runner_(std::move(runner)) {}

PrintQueue::~PrintQueue() {
  std::unique_lock lock(mutex_);
  // Workers leave only once waiting_ is empty, so this waits for every queued print, not only
  // those running.
  changed_.wait(lock, [this] { return running_ == 0; });
}

PrintQueue& PrintQueue::Shared() {
  // Never destroyed: its threads may still run while the process exits.
  static PrintQueue* queue = new PrintQueue(2, nullptr);
  return *queue;
}

void PrintQueue::SetLog(Log log) {
  std::lock_guard lock(mutex_);
  log_ = std::move(log);
}

PrintQueue::Handed PrintQueue::Hand(const std::string& owner, const std::string& what,
                                    std::function<PrintOutcome()> print, StillThere still_there) {
  if (!print) return {nullptr, {PrintOutcome::Kind::kFailed, "nenhum programa de impressão"}};
  auto job = std::make_shared<Job>();
  job->key = {owner, what};
  job->run = std::move(print);
  job->still_there = std::move(still_there);
  std::lock_guard lock(mutex_);
  if (!pending_.insert(job->key).second) return {nullptr, {PrintOutcome::Kind::kAlreadyPending, ""}};
  waiting_.push_back(job);
  // This check and a worker's final empty check with its decrement of running_ both happen under
  // mutex_, so a job queued here is either taken by a working thread or gets a new one.
  if (running_ < max_running_) {
    ++running_;
    try {
      std::thread([this] { Work(); }).detach();
    } catch (const std::exception& e) {
      --running_;
      waiting_.pop_back();
      pending_.erase(job->key);
      return {nullptr,
              {PrintOutcome::Kind::kFailed, std::string("a fila de impressão falhou: ") + e.what()}};
    }
  }
  return {job, {}};
}

std::optional<PrintOutcome> PrintQueue::OutcomeOf(const Ticket& ticket) {
  if (!ticket) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (!ticket->done) return std::nullopt;
  return ticket->outcome;
}

PrintOutcome PrintQueue::Send(const std::string& owner, int slot, std::chrono::milliseconds wait,
                              Runner run) {
  Runner runner = run ? std::move(run) : runner_;
  if (!runner) return {PrintOutcome::Kind::kFailed, "nenhum programa de impressão"};
  return Send(owner, std::to_string(slot), wait,
              [runner = std::move(runner), slot] { return runner(slot); });
}

PrintOutcome PrintQueue::Send(const std::string& owner, const std::string& what,
                              std::chrono::milliseconds wait, std::function<PrintOutcome()> print) {
  Handed handed = Hand(owner, what, std::move(print));
  if (!handed.ticket) return handed.outcome;
  std::unique_lock lock(mutex_);
  // On timeout the job stays queued and still runs later; only this caller stops waiting.
  if (!changed_.wait_for(lock, wait, [&] { return handed.ticket->done; }))
    return {PrintOutcome::Kind::kStillQueued, ""};
  return handed.ticket->outcome;
}

void PrintQueue::Work() {
  std::unique_lock lock(mutex_);
  while (!waiting_.empty()) {
    std::shared_ptr<Job> job = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    PrintOutcome outcome;
    try {
      // Nobody is there to be told or to fetch the sheet: not started.
      if (job->still_there && !job->still_there())
        outcome = {PrintOutcome::Kind::kOwnerLeft, ""};
      else
        outcome = job->run();
    } catch (const std::exception& e) {
      outcome = {PrintOutcome::Kind::kFailed, e.what()};
    }
    const std::string line = OperatorLine(outcome, job->key.second);
    lock.lock();
    if (!line.empty() && log_) {
      // The log is copied and called with mutex_ released, so a slow log does not hold up the
      // queue and a log that calls queue members does not block on the mutex.
      const Log log = log_;
      lock.unlock();
      log(line);
      lock.lock();
    }
    job->outcome = std::move(outcome);
    job->done = true;
    pending_.erase(job->key);
    changed_.notify_all();
  }
  --running_;
  changed_.notify_all();
}

}  // namespace printing
