#include "host/healing_session.h"

#include <memory>
#include <utility>

#include "data/UserSessionUnit.h"
#include "db/error.h"
#include "db/outage.h"
#include "web/page/application.h"
#include "web/common/error_pages.h"

namespace host {

namespace {

class HealingSession : public web::SessionApp {
 public:
  explicit HealingSession(std::unique_ptr<web::SessionApp> pages) : pages_(std::move(pages)) {}

  web::Response Handle(const web::Request& request) override {
    auto* app = dynamic_cast<web::TIWApplication*>(pages_.get());
    TIWUserSession* data = app ? app->DataAs<TIWUserSession>() : nullptr;
    if (data && data->NeedsReattach()) {
      std::string lost;
      try {
        lost = data->Reattach();
      } catch (const db::DatabaseError& e) {
        if (!e.IsConnectionLost()) throw;
        return DatabaseUnavailable(request);
      }
      if (!lost.empty()) app->ShowMessage(lost);
    }
    return Watched(data, [&] { return pages_->Handle(request); });
  }

  // A paused event's continuation (the patient search's pause) meets the
  // database as its request did.
  web::Response Resume() override {
    auto* app = dynamic_cast<web::TIWApplication*>(pages_.get());
    return Watched(app ? app->DataAs<TIWUserSession>() : nullptr,
                   [&] { return pages_->Resume(); });
  }

  std::string DescribeRequest(const web::Request& request) const override {
    return pages_->DescribeRequest(request);
  }

  void TellLater(const std::string& text) override { pages_->TellLater(text); }

 private:
  // Runs the pages; when they lost the database connection on the way, the
  // session attaches again at its next request.
  template <class Run>
  web::Response Watched(TIWUserSession* data, Run run) {
    const auto before = db::ConnectionLossesOnThisThread();
    web::Response response = run();
    if (db::ConnectionLossesOnThisThread() != before) {
      // The page told its user; the outage record tells the operator.
      if (data) data->ConnectionLost();
      response.failure.clear();
    }
    return response;
  }

  std::unique_ptr<web::SessionApp> pages_;
};

}  // namespace

web::Response DatabaseUnavailable(const web::Request& request) {
  web::Response r = web::IsEventPath(request.path)
                        ? web::error_pages::JsonErrorResponse(503, db::kDatabaseUnavailableMessage)
                        : web::error_pages::FailureResponse(503, db::kDatabaseUnavailableMessage);
  r.headers["Retry-After"] = "5";
  return r;
}

web::SessionFactory HealingSessions(web::SessionFactory pages) {
  return [pages = std::move(pages)]() -> std::unique_ptr<web::SessionApp> {
    return std::make_unique<HealingSession>(pages());
  };
}

}  // namespace host
