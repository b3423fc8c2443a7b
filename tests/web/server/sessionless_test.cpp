// The server's own answers at fixed paths (ServerOptions::sessionless):
// answered without looking up or creating a session, whatever the cookie;
// GET and HEAD only; a throwing handler gives 500 and one log line.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "fake_app.h"
#include "http_client.h"

namespace webtest {
namespace {

class SessionlessTest : public ServerTest {
 protected:
  SessionlessTest() {
    options_.sessionless["/$/sonda"] = [this](const web::Request& request) {
      ++calls_;
      web::Response r;
      r.content_type = "text/plain; charset=utf-8";
      r.body = "sonda " + request.method;
      return r;
    };
    options_.sessionless["/$/sonda-falha"] = [](const web::Request&) -> web::Response {
      throw std::runtime_error("sonda quebrou");
    };
  }
  std::atomic<int> calls_{0};
};

TEST_F(SessionlessTest, AnsweredWithoutAnySession) {
  StartServer();
  // No cookie: answered, no session made, no cookie set.
  auto plain = Request(port(), "GET", "/$/sonda");
  EXPECT_EQ(plain.status, 200);
  EXPECT_EQ(plain.body, "sonda GET");
  EXPECT_TRUE(plain.Header("set-cookie").empty());
  EXPECT_EQ(server_->SessionCount(), 0u);
  EXPECT_EQ(stats_.created, 0);

  // The cookie of a live session: still the probe, and the session's own
  // request count does not move.
  Browser browser(port());
  ASSERT_EQ(browser.Get("/").status, 200);
  auto with_cookie = browser.Get("/$/sonda");
  EXPECT_EQ(with_cookie.body, "sonda GET");
  EXPECT_EQ(browser.Get("/$/x").body.rfind("session=1 count=2 ", 0), 0u);

  // A stale cookie gets the probe, not the expired-session page.
  Browser stale(port());
  stale.set_cookie("SID=0123456789abcdef0123456789abcdef");
  auto old = stale.Get("/$/sonda");
  EXPECT_EQ(old.status, 200);
  EXPECT_TRUE(old.Header("x-session-expired").empty());

  // HEAD has no body; the path must match exactly.
  Connection head_conn(port());
  head_conn.Send("HEAD /$/sonda HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(head_conn.Read(true).status, 200);
  // Another path is the application's: without a session, the expired
  // answer (an event path never makes a session).
  EXPECT_EQ(Request(port(), "GET", "/$/sonda/mais").Header("x-session-expired"), "1");
  EXPECT_EQ(calls_, 4);
  EXPECT_EQ(server_->SessionCount(), 1u);  // the browser's
}

TEST_F(SessionlessTest, OtherMethodsAndFailures) {
  StartServer();
  auto post = Request(port(), "POST", "/$/sonda", "Content-Type: text/plain\r\n", "x");
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(post.Header("allow"), "GET, HEAD");
  EXPECT_EQ(calls_, 0);

  auto failed = Request(port(), "GET", "/$/sonda-falha");
  EXPECT_EQ(failed.status, 500);
  EXPECT_NE(failed.body.find("sonda quebrou"), std::string::npos);
  EXPECT_EQ(LinesWith("/$/sonda-falha: sonda quebrou"), 1);
  EXPECT_EQ(server_->SessionCount(), 0u);
  // The server goes on serving.
  EXPECT_EQ(Request(port(), "GET", "/$/sonda").status, 200);
}

}  // namespace
}  // namespace webtest
