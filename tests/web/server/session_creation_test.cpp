// Only page loads make sessions: HEAD, other methods, static files, events
// and documents fetched as images make none. The caps (overall and per
// client address) answer "servidor cheio" (503), log it once a minute and
// let browsers in again when sessions end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_app.h"
#include "http_client.h"

namespace webtest {
namespace {

using namespace std::chrono_literals;

using SessionCreationTest = ShortSessionsTest;

TEST_F(SessionCreationTest, OnlyAPageLoadMakesASession) {
  StartServer();
  struct Case {
    std::string method, target, headers;
    bool expired_answer;  // the expired-session page, so a script reloads
    bool method_refused = false;  // 405: the application has no such method
  };
  const Case cases[] = {
      {"HEAD", "/", "", true},
      {"DELETE", "/", "", false, true},
      {"PROPFIND", "/", "", false, true},
      {"OPTIONS", "/", "", false, true},
      {"POST", "/", "", true},
      {"PUT", "/$/async", "", false, true},
      {"GET", "/$/qualquer", "", true},
      {"GET", "/$/async", "", true},
      {"POST", "/$/async", "", true},
      {"POST", "/$/submit", "", true},
      {"HEAD", "/$/submit", "", true},
      {"GET", "/", "Sec-Fetch-Dest: image\r\n", true},   // an <img> on another page
      {"GET", "/", "Sec-Fetch-Dest: script\r\n", true},  // a <script> elsewhere
      {"GET", "/", "Sec-Fetch-Dest: iframe\r\n", true},  // a (hidden) frame of another site
      {"GET", "/", "Sec-Fetch-Dest: frame\r\n", true},
      {"GET", "/", "Accept: image/avif,image/webp\r\n", true},
      {"GET", "/js/app.js", "", false},
      {"HEAD", "/js/app.js", "", false},
      {"GET", "/nao-existe", "", false},
  };
  for (const Case& c : cases) {
    auto r = Request(port(), c.method, c.target, c.headers);
    EXPECT_NE(r.status, 0) << c.method << " " << c.target;
    EXPECT_TRUE(r.Header("set-cookie").find("SID=") == std::string::npos ||
                r.Header("set-cookie").find("Max-Age=0") != std::string::npos)
        << c.method << " " << c.target;
    if (c.expired_answer) EXPECT_EQ(r.Header("x-session-expired"), "1") << c.method << c.target;
    if (c.method_refused) EXPECT_EQ(r.status, 405) << c.method << " " << c.target;
  }
  EXPECT_EQ(stats_.created, 0);
  EXPECT_EQ(server_->SessionCount(), 0u);

  // A browser loading the page (with or without fetch metadata) gets one.
  Browser a(port());
  EXPECT_EQ(a.Get("/").status, 200);
  auto doc = Request(port(), "GET", "/",
                     "Sec-Fetch-Dest: document\r\nSec-Fetch-Mode: navigate\r\nAccept: "
                     "text/html,application/xhtml+xml,*/*;q=0.8\r\n");
  EXPECT_EQ(doc.status, 200);
  EXPECT_EQ(stats_.created, 2);
}

TEST_F(SessionCreationTest, TheCapSaysServerFullLogsOnceAndRecovers) {
  options_.max_sessions = 3;
  StartServer();
  std::vector<Browser> in;
  for (int i = 0; i < 3; ++i) {
    in.emplace_back(port());
    ASSERT_EQ(in.back().Get("/").status, 200);
  }
  for (int i = 0; i < 20; ++i) {
    Browser late(port());
    auto r = late.Get("/");
    EXPECT_EQ(r.status, 503);
    EXPECT_NE(r.body.find("Servidor cheio"), std::string::npos) << r.body;
    EXPECT_TRUE(late.cookie().empty());
  }
  EXPECT_EQ(stats_.created, 3);  // the factory (a database connection) never ran
  EXPECT_EQ(LinesWith("Servidor cheio"), 1);
  // Those inside keep working.
  EXPECT_EQ(in[0].Get("/$/ev").status, 200);

  // Sessions end (idle): new browsers get in again.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(server_->SessionCount(), 0u);
  Browser fresh(port());
  EXPECT_EQ(fresh.Get("/").status, 200);
  EXPECT_EQ(server_->SessionCount(), 1u);
}

TEST_F(SessionCreationTest, PerAddressCap) {
  options_.max_sessions = 100;
  options_.max_sessions_per_address = 2;
  StartServer();
  Browser a(port()), b(port()), c(port());
  EXPECT_EQ(a.Get("/").status, 200);
  EXPECT_EQ(b.Get("/").status, 200);
  EXPECT_EQ(c.Get("/").status, 503);
  EXPECT_EQ(server_->SessionCount(), 2u);
}

TEST_F(SessionCreationTest, AFailedSessionStartGivesItsPlaceBack) {
  options_.max_sessions = 1;
  StartServer();
  stats_.fail_factory = true;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Request(port(), "GET", "/").status, 500);
  stats_.fail_factory = false;
  EXPECT_EQ(Request(port(), "GET", "/").status, 200);
}

}  // namespace
}  // namespace webtest
