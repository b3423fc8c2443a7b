// Sessions over HTTP: one per cookie jar, serialized inside a session and
// parallel across sessions, ended when idle, the expired-session page and
// the error page when the application cannot start a session.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <utility>

#include "fake_app.h"
#include "http_client.h"

namespace webtest {
namespace {

using namespace std::chrono_literals;

class SessionsTest : public ShortSessionsTest {
 protected:
  // Starts the server with `workers` workers and sessions that outlive the
  // test; returns the browsers of two sessions.
  std::pair<Browser, Browser> StartWithTwoSessions(int workers) {
    options_.session_timeout = 30s;
    options_.workers = workers;
    StartServer();
    std::pair<Browser, Browser> browsers{Browser(port()), Browser(port())};
    browsers.first.Get("/");
    browsers.second.Get("/");
    return browsers;
  }
  // A request of the session whose cookie is given, on a connection of its own.
  void GetIn(const std::string& cookie, const std::string& target) {
    Browser x(port());
    x.set_cookie(cookie);
    x.Get(target);
  }
};

TEST_F(SessionsTest, CookieJarsAreSessions) {
  StartServer();
  Browser a(port()), b(port());
  auto first = a.Get("/");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body.rfind("session=1 count=1 method=GET path=/ ", 0), 0u) << first.body;
  const std::string set_cookie = first.Header("set-cookie");
  EXPECT_TRUE(std::regex_match(set_cookie,
                               std::regex("SID=[0-9a-f]{32}; Path=/; HttpOnly; SameSite=Strict")))
      << set_cookie;
  EXPECT_EQ(first.Header("cache-control"), "no-store");

  // Same cookie (a second tab): same session, no new cookie.
  auto second = a.Get("/$/evento?x=1");
  EXPECT_EQ(second.body.rfind("session=1 count=2 method=GET path=/$/evento query=x=1", 0), 0u)
      << second.body;
  EXPECT_TRUE(second.Header("set-cookie").empty());

  // Another cookie jar (another browser): another session.
  auto other = b.Get("/");
  EXPECT_EQ(other.body.rfind("session=2 count=1", 0), 0u) << other.body;
  EXPECT_NE(a.cookie(), b.cookie());
  EXPECT_EQ(server_->SessionCount(), 2u);

  // Bodies reach the application, chunked ones too.
  auto posted = a.Post("/$/ev", "A=1&B=2");
  EXPECT_NE(posted.body.find("method=POST path=/$/ev query= body=A=1&B=2"), std::string::npos)
      << posted.body;
  Connection c(port());
  c.Send("POST /$/ev HTTP/1.1\r\nHost: x\r\nCookie: " + a.cookie() +
         "\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
  auto chunked = c.Read();
  EXPECT_NE(chunked.body.find("session=1 count=4 method=POST path=/$/ev query= body=abcde"),
            std::string::npos)
      << chunked.body;
  // Static files never create sessions.
  Browser static_only(port());
  EXPECT_EQ(static_only.Get("/js/app.js").status, 200);
  EXPECT_TRUE(static_only.cookie().empty());
  EXPECT_EQ(server_->SessionCount(), 2u);
}

TEST_F(SessionsTest, OneSessionSerializedTwoSessionsParallel) {
  auto [a, b] = StartWithTwoSessions(4);
  // Two slow requests at once, with the cookies given.
  auto twoAtOnce = [&](const std::string& first, const std::string& second,
                       const std::string& target) {
    std::thread t1([&] { GetIn(first, target); });
    std::thread t2([&] { GetIn(second, target); });
    t1.join();
    t2.join();
  };
  // Same session: two slow requests may not overlap.
  twoAtOnce(a.cookie(), a.cookie(), "/$/slow?300");
  EXPECT_FALSE(stats_.overlap);
  EXPECT_EQ(stats_.max_active, 1);
  // Two sessions: they run at the same time.
  twoAtOnce(a.cookie(), b.cookie(), "/$/slow?500");
  EXPECT_FALSE(stats_.overlap);
  EXPECT_EQ(stats_.max_active, 2);
}

TEST_F(SessionsTest, QueuedRequestsOfOneSessionHoldNoWorker) {
  auto [a, b] = StartWithTwoSessions(2);
  // Six requests of session A queue up; B still gets a worker at once.
  std::vector<std::thread> busy;
  for (int i = 0; i < 6; ++i) busy.emplace_back([&] { GetIn(a.cookie(), "/$/slow?200"); });
  std::this_thread::sleep_for(100ms);
  auto t0 = std::chrono::steady_clock::now();
  auto r = b.Get("/$/rapido");
  auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(r.status, 200);
  EXPECT_LT(waited, 1000ms);  // six queued requests of A take 1.2 s
  for (auto& t : busy) t.join();
  EXPECT_FALSE(stats_.overlap);
}

TEST_F(SessionsTest, IdleSessionEndsAndItsCookieGetsThePortuguesePage) {
  StartServer();
  Browser a(port());
  ASSERT_EQ(a.Get("/").status, 200);
  const std::string old_cookie = a.cookie();
  EXPECT_EQ(stats_.Live(), 1);
  for (int i = 0; i < 100 && stats_.Live() > 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(stats_.Live(), 0);  // the SessionApp was destroyed
  EXPECT_EQ(server_->SessionCount(), 0u);

  auto expired = a.Get("/");
  EXPECT_EQ(expired.status, 200);
  EXPECT_NE(expired.body.find("Sua sessão expirou"), std::string::npos);
  EXPECT_NE(expired.body.find("<a id=\"nova-sessao\" href=\"/\">"), std::string::npos);
  EXPECT_EQ(expired.Header("x-session-expired"), "1");
  EXPECT_NE(expired.Header("set-cookie").find("SID=; Path=/; Max-Age=0"), std::string::npos);
  EXPECT_TRUE(a.cookie().empty());
  EXPECT_EQ(stats_.created, 1);  // the expired page made no session

  // Following the link starts a new session.
  auto fresh = a.Get("/");
  EXPECT_EQ(fresh.body.rfind("session=2 count=1", 0), 0u) << fresh.body;
  EXPECT_NE(a.cookie(), old_cookie);
}

TEST_F(SessionsTest, UnknownCookiesGetTheExpiredPage) {
  StartServer();
  for (const char* cookie :
       {"SID=0123456789abcdef0123456789abcdef", "SID=naoexiste", "outro=1; SID=\"x\""}) {
    auto r = Request(port(), "GET", "/$/qualquer", std::string("Cookie: ") + cookie + "\r\n");
    EXPECT_EQ(r.status, 200) << cookie;
    EXPECT_NE(r.body.find("Sua sessão expirou"), std::string::npos) << cookie;
  }
  EXPECT_EQ(stats_.created, 0);
  // A Cookie header without our cookie starts a session.
  auto r = Request(port(), "GET", "/", "Cookie: tema=escuro\r\n");
  EXPECT_EQ(r.body.rfind("session=1", 0), 0u);
}

TEST_F(SessionsTest, SessionInsideALongRequestIsNotEnded) {
  options_.session_timeout = 200ms;
  StartServer();
  Browser a(port());
  a.Get("/");
  auto r = a.Get("/$/slow?1000");  // five timeouts long
  EXPECT_EQ(r.body.rfind("session=1 count=2", 0), 0u) << r.body;
  auto again = a.Get("/$/x");  // right after: the idle time restarted at the end of the request
  EXPECT_EQ(again.body.rfind("session=1 count=3", 0), 0u) << again.body;
}

TEST_F(SessionsTest, FactoryFailureGivesAnErrorPageAndServingGoesOn) {
  StartServer();
  stats_.failure_message = "Banco <indisponível> & \"fora\"";
  stats_.fail_factory = true;
  Browser a(port());
  auto r = a.Get("/");
  EXPECT_EQ(r.status, 500);
  EXPECT_NE(r.body.find("Não foi possível iniciar a sessão"), std::string::npos);
  EXPECT_NE(r.body.find("Banco &lt;indisponível&gt; &amp; &quot;fora&quot;"), std::string::npos)
      << r.body;
  EXPECT_EQ(r.body.find("<indisponível>"), std::string::npos);
  EXPECT_TRUE(r.Header("set-cookie").empty());
  EXPECT_EQ(server_->SessionCount(), 0u);
  EXPECT_EQ(Request(port(), "GET", "/js/app.js").status, 200);

  stats_.fail_factory = false;
  auto ok = a.Get("/");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(server_->SessionCount(), 1u);

  EXPECT_GE(LinesWith("Falha ao criar a sessão"), 1);
}

TEST_F(SessionsTest, HandlerExceptionGivesAnErrorPageAndKeepsTheSession) {
  StartServer();
  Browser a(port());
  a.Get("/");
  auto r = a.Get("/$/throw");
  EXPECT_EQ(r.status, 500);
  EXPECT_NE(r.body.find("falhou &lt;b&gt;"), std::string::npos);
  EXPECT_EQ(a.Get("/").body.rfind("session=1 count=3", 0), 0u);

  // One log line: the session by the start of its id (never the whole id),
  // where the request landed, and the message.
  const std::string id = a.cookie().substr(4);
  int lines = 0;
  for (const auto& line : LogLines()) {
    if (line.find("falhou <b>") == std::string::npos) continue;
    ++lines;
    EXPECT_NE(line.find("Erro na sessão " + id.substr(0, 8) + ", GET /$/throw: falhou <b>"),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find(id), std::string::npos) << line;
  }
  EXPECT_EQ(lines, 1);

  // A failure the application answered itself gets the same line.
  EXPECT_EQ(a.Get("/$/handled").status, 200);
  EXPECT_GE(LinesWith("Erro na sessão " + id.substr(0, 8) + ", GET /$/handled: recusado"), 1);
}

}  // namespace
}  // namespace webtest
