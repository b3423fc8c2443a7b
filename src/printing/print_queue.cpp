#include "printing/print_queue.h"

#include <exception>
#include <thread>

namespace printing {

PrintQueue::PrintQueue(int max_running, Runner runner)
    : max_running_(max_running > 0 ? max_running : 1), runner_(std::move(runner)) {}

PrintQueue::~PrintQueue() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return running_ == 0; });
}

PrintQueue& PrintQueue::Shared() {
  // Never destroyed: its threads may still run while the process exits.
  static PrintQueue* queue = new PrintQueue(2, nullptr);
  return *queue;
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
  auto job = std::make_shared<Job>();
  job->key = {owner, what};
  job->run = std::move(print);
  if (!job->run) return {PrintOutcome::Kind::kFailed, "nenhum programa de impressão"};
  std::unique_lock lock(mutex_);
  if (!pending_.insert(job->key).second) return {PrintOutcome::Kind::kAlreadyPending, ""};
  waiting_.push_back(job);
  if (running_ < max_running_) {
    ++running_;
    try {
      std::thread([this] { Work(); }).detach();
    } catch (const std::exception& e) {
      --running_;
      waiting_.pop_back();
      pending_.erase(job->key);
      return {PrintOutcome::Kind::kFailed, std::string("a fila de impressão falhou: ") + e.what()};
    }
  }
  if (!changed_.wait_for(lock, wait, [&] { return job->done; }))
    return {PrintOutcome::Kind::kStillQueued, ""};
  return job->outcome;
}

void PrintQueue::Work() {
  std::unique_lock lock(mutex_);
  while (!waiting_.empty()) {
    std::shared_ptr<Job> job = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    PrintOutcome outcome;
    try {
      outcome = job->run();
    } catch (const std::exception& e) {
      outcome = {PrintOutcome::Kind::kFailed, e.what()};
    }
    lock.lock();
    job->outcome = std::move(outcome);
    job->done = true;
    pending_.erase(job->key);
    changed_.notify_all();
  }
  --running_;
  changed_.notify_all();
}

}  // namespace printing
