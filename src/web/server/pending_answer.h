// web/server/pending_answer.h: the answer owed to one request of a session,
// given once: by the worker that ran the request, or by the server on its
// behalf when that worker is stuck inside the database (SessionManager::
// Serve); whichever comes second is dropped, so a late worker never writes
// to a connection that already had its answer.
//
// Threads: any thread; Claim decides who answers, atomically.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "web/app_handler.h"

namespace web {

class PendingAnswer {
 public:
  using Reply = std::function<void(Response)>;

  PendingAnswer(std::shared_ptr<const Request> request, Reply reply)
      : request_(std::move(request)), reply_(std::move(reply)) {}

  const Request& request() const { return *request_; }

  // True for the first caller only: it is the one that answers (Send).
  bool Claim() { return !claimed_.exchange(true); }
  bool Claimed() const { return claimed_.load(); }
  // Sends the answer; only after a Claim that returned true.
  void Send(Response response) { reply_(std::move(response)); }
  // Claim, then Send; false (nothing sent) when the answer was already given.
  bool Give(Response response) {
    if (!Claim()) return false;
    Send(std::move(response));
    return true;
  }

 private:
  const std::shared_ptr<const Request> request_;
  const Reply reply_;
  std::atomic<bool> claimed_{false};
};

}  // namespace web
