// Requests stuck in application code: the other sessions keep being served
// (the pool grows and the log says requests are waiting), a request stuck
// inside the database (a new session's first one too, while the session is
// made) is answered without its worker, and a stop ends the
// process within its deadline, naming what it abandoned.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "fake_app.h"
#include "http_client.h"

namespace webtest {
namespace {

using namespace std::chrono_literals;

class StuckWorkersTest : public ServerTest {};

TEST_F(StuckWorkersTest, SessionsStuckOnEveryWorkerDoNotStarveTheOthers) {
  options_.workers = 2;
  options_.max_workers = 4;
  options_.saturation_delay = 200ms;
  StartServer();
  std::vector<std::future<HttpResponse>> stuck;
  // Two browsers with sessions (only a page load makes one), each stuck.
  for (int i = 0; i < 2; ++i)
    stuck.push_back(std::async(std::launch::async, [p = port()] {
      Browser b(p);
      b.Get("/");
      return b.Get("/$/slow?4000");
    }));
  std::this_thread::sleep_for(300ms);
  const auto start = std::chrono::steady_clock::now();
  Browser other(port());
  const HttpResponse r = other.Get("/");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, 200);
  EXPECT_LT(waited, 3s) << "another session waited for the stuck ones";
  for (auto& f : stuck) EXPECT_EQ(f.get().status, 200);
  bool said = false;
  for (const std::string& line : LogLines())
    if (line.find("Pedidos esperando") != std::string::npos &&
        line.find("/$/slow") != std::string::npos)
      said = true;
  EXPECT_TRUE(said) << "no log line says that requests are waiting";
}

// A pause the application asks for (a search's 200 ms) holds no worker:
// with one worker and no growth, other sessions are answered during a long
// pause, and the paused request gets its answer after it.
TEST_F(StuckWorkersTest, APausedRequestHoldsNoWorker) {
  options_.workers = 1;
  options_.max_workers = 1;
  StartServer();
  Browser paused_browser(port());
  ASSERT_EQ(paused_browser.Get("/").status, 200);
  const auto start = std::chrono::steady_clock::now();
  auto paused = std::async(std::launch::async, [&] {
    HttpResponse r = paused_browser.Get("/$/pause?6000");
    return std::make_pair(r, std::chrono::steady_clock::now() - start);
  });
  std::this_thread::sleep_for(300ms);
  for (int i = 0; i < 3; ++i) {
    Browser other(port());
    EXPECT_EQ(other.Get("/").status, 200);
  }
  const auto others = std::chrono::steady_clock::now() - start;
  const auto [reply, waited] = paused.get();
  EXPECT_LT(others, 4500ms) << "the other sessions waited for the pause";
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.body.find("retomado"), std::string::npos) << reply.body;
  EXPECT_GE(waited, 6000ms);
  EXPECT_FALSE(stats_.overlap);
}

// A request stuck inside the database (the fake's /$/stuck is told so as
// the database's watch tells it) is answered by the server while its worker
// waits on; the session's requests queued behind it or arriving meanwhile
// are answered at once and not run, in JSON for events and as a page for a
// page load; another session is served. The worker's late answer goes
// nowhere, the log says once how long it took, and the session goes on.
TEST_F(StuckWorkersTest, ARequestStuckInTheDatabaseIsAnsweredAndSoAreTheSessionsOthers) {
  StartServer();
  Browser a(port());
  ASSERT_EQ(a.Get("/").status, 200);
  const std::string cookie = "\r\nCookie: " + a.cookie() + "\r\n";
  const auto start = std::chrono::steady_clock::now();
  Connection stuck(port());
  stuck.Send("POST /$/stuck?3000 HTTP/1.1\r\nHost: x" + cookie + "Content-Length: 0\r\n\r\n");
  std::this_thread::sleep_for(100ms);
  Connection queued(port());  // before the worker is found stuck: it waits behind it
  queued.Send("POST /$/async HTTP/1.1\r\nHost: x" + cookie + "Content-Length: 0\r\n\r\n");

  const HttpResponse first = stuck.Read();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(first.status, 503);
  EXPECT_NE(first.Header("content-type").find("json"), std::string::npos);
  EXPECT_NE(first.body.find("{\"error\":\"O banco de dados não respondeu em 2 s. A operação "
                            "continua aguardando"),
            std::string::npos)
      << first.body;
  const HttpResponse behind = queued.Read();
  EXPECT_EQ(behind.status, 503);
  EXPECT_NE(behind.body.find("operação anterior ainda está aguardando"), std::string::npos)
      << behind.body;

  const auto arrived = std::chrono::steady_clock::now();
  const HttpResponse page = a.Get("/");
  EXPECT_LT(std::chrono::steady_clock::now() - arrived, 1s);
  EXPECT_EQ(page.status, 503);
  EXPECT_NE(page.Header("content-type").find("text/html"), std::string::npos);
  EXPECT_NE(page.body.find("este pedido não foi feito"), std::string::npos) << page.body;
  EXPECT_EQ(page.body.find("banco_sem_resposta.js"), std::string::npos) << page.body;
  // A submit left its page for this answer: the answer's script has the
  // page put back what was typed when it opens again.
  const HttpResponse submit = a.Post("/$/submit", "IW_PAGE=1&EDNOME=ANA");
  EXPECT_EQ(submit.status, 503);
  EXPECT_NE(submit.Header("content-type").find("text/html"), std::string::npos);
  EXPECT_NE(submit.body.find("este pedido não foi feito"), std::string::npos) << submit.body;
  EXPECT_NE(submit.body.find("<p id=\"digitado\" hidden>O que foi digitado ficou guardado"),
            std::string::npos)
      << submit.body;
  EXPECT_NE(submit.body.find("<script src=\"/js/banco_sem_resposta.js\"></script>"),
            std::string::npos)
      << submit.body;
  EXPECT_EQ(a.Post("/$/alive", "").status, 204);
  Browser other(port());
  EXPECT_EQ(other.Get("/").status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - arrived, 2s);

  // The worker comes back after 3 s: nothing more on its connection.
  EXPECT_EQ(stuck.Read(false, 3500ms).status, 0);
  for (int i = 0; i < 40 && LinesWith("terminou após") == 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(LinesWith("Pedido que esperava o banco de dados terminou após 3 s"), 1);
  EXPECT_EQ(LinesWith("/$/stuck"), 1);
  // The page load and the request answered while they waited did not run.
  const HttpResponse next = a.Get("/$/depois");
  EXPECT_EQ(next.status, 200);
  EXPECT_NE(next.body.find("count=3 "), std::string::npos) << next.body;
  EXPECT_FALSE(stats_.overlap);
}

// A request answered as stuck that comes back later: the log says whether
// it was completed, and the session's next answer tells its user which, once.
TEST_F(StuckWorkersTest, ALateEndIsToldWithTheSessionsNextAnswer) {
  StartServer();
  struct Case {
    const char* path;
    const char* told;
    const char* logged;
  } cases[] = {
      {"/$/stuck?2500", "terminou após 2 s e foi concluída", "; ele foi concluído"},
      {"/$/stuck-falha?2500", "terminou após 2 s sem ser concluída", "; ele não foi concluído"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Browser a(port());
    ASSERT_EQ(a.Get("/").status, 200);
    const int logged = LinesWith("terminou após");
    EXPECT_EQ(a.Post(c.path, "").status, 503);
    for (int i = 0; i < 80 && LinesWith("terminou após") == logged; ++i)
      std::this_thread::sleep_for(50ms);
    EXPECT_EQ(LinesWith(c.logged), 1);
    const HttpResponse next = a.Get("/$/depois");
    EXPECT_NE(
        next.body.find(std::string("told=A operação que aguardava o banco de dados ") + c.told),
        std::string::npos)
        << next.body;
    EXPECT_EQ(a.Get("/$/depois").body.find("told="), std::string::npos);
  }
}

// A new browser's first request stuck in the database while its session is
// made (the factory's attach and first reads): answered after the limit as
// any request, with the session's cookie; the browser's next request finds
// that session and is answered at once while it waits; other browsers are
// served. Once made, the session is whole and the log says once how long it
// took; made and failed, it is gone and a later request starts again.
TEST_F(StuckWorkersTest, ANewSessionStuckInTheDatabaseWhileMadeIsAnsweredAndFoundLater) {
  StartServer();
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the factory fails" : "the factory ends");
    const int logged = LinesWith("terminou após");
    stats_.fail_factory = fails;
    stats_.stuck_factory_ms = 2500;
    const auto start = std::chrono::steady_clock::now();
    Browser a(port());
    const HttpResponse first = a.Get("/");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_EQ(first.status, 503);
    EXPECT_NE(first.body.find("O banco de dados não respondeu em 2 s. A operação continua "
                              "aguardando e pode ainda ser concluída"),
              std::string::npos)
        << first.body;
    EXPECT_NE(first.body.find("Voltar à agenda"), std::string::npos);
    ASSERT_FALSE(a.cookie().empty()) << "the stuck answer carries the new session's cookie";

    const auto arrived = std::chrono::steady_clock::now();
    const HttpResponse again = a.Get("/");
    EXPECT_LT(std::chrono::steady_clock::now() - arrived, 1s);
    EXPECT_EQ(again.status, 503);
    EXPECT_NE(again.body.find("este pedido não foi feito"), std::string::npos) << again.body;
    stats_.fail_factory = false;
    Browser other(port());
    EXPECT_EQ(other.Get("/").status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - arrived, 1s);
    stats_.fail_factory = fails;

    for (int i = 0; i < 60 && LinesWith("terminou após") == logged; ++i)
      std::this_thread::sleep_for(50ms);
    EXPECT_EQ(LinesWith("terminou após"), logged + 1);
    EXPECT_EQ(LinesWith("terminou após 2 s (sessão " + a.cookie().substr(4, 8) +
                        ", início da sessão); a resposta já tinha sido dada"),
              1);
    stats_.fail_factory = false;
    const HttpResponse later = a.Get("/$/depois");
    if (fails) {
      // Gone: the ended-session page, whose link starts a new session.
      EXPECT_EQ(later.Header("x-session-expired"), "1");
      EXPECT_EQ(LinesWith("Falha ao criar a sessão: falha de teste"), 1);
      EXPECT_EQ(a.Get("/").status, 200);
    } else {
      // Whole, its first request never run.
      EXPECT_EQ(later.status, 200);
      EXPECT_NE(later.body.find("count=1 method=GET path=/$/depois"), std::string::npos)
          << later.body;
    }
  }
  EXPECT_FALSE(stats_.overlap);
}

TEST_F(StuckWorkersTest, AStopWithAStuckWorkerEndsWithinTheDeadline) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        options_.stop_deadline = 1s;
        options_.cancel_work = [] { return std::vector<std::string>{"trabalho de teste"}; };
        options_.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
        StartServer();
        Browser b(port());
        b.Get("/");
        Connection c(port());
        c.Send("GET /$/slow?60000 HTTP/1.1\r\nHost: x\r\nCookie: " + b.cookie() + "\r\n\r\n");
        std::this_thread::sleep_for(300ms);
        server_->Stop();
        server_->Wait();
        std::_Exit(0);  // Wait returned: the stuck worker was not abandoned
      },
      ::testing::ExitedWithCode(1),
      "Parada: operação cancelada: trabalho de teste(.|\n)*Parada: pedido abandonado: .*/\\$/"
      "slow(.|\n)*Servidor encerrado sem esperar 1 sessões presas");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace
}  // namespace webtest
