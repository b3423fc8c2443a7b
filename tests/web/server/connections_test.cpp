// Idle keep-alive connections and clients trickling their header hold no
// thread: another browser is served at once. Slow headers and idle
// connections are closed after their timeouts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "fake_app.h"
#include "http_client.h"

namespace webtest {
namespace {

using namespace std::chrono_literals;

class ConnectionsTest : public ServerTest {
 protected:
  ConnectionsTest() {
    WriteFile(wwwroot_ / "ok.txt", "ok");
    options_.workers = 2;
    options_.io_threads = 1;
  }
};

TEST_F(ConnectionsTest, FiftyIdleOrTricklingConnectionsDoNotDelayAnotherBrowser) {
  StartServer();
  // 20 browsers that made a request and keep the connection open.
  std::vector<std::unique_ptr<Connection>> idle;
  for (int i = 0; i < 20; ++i) {
    auto c = std::make_unique<Connection>(port());
    c->Send("GET /ok.txt HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_EQ(c->Read().status, 200);
    idle.push_back(std::move(c));
  }
  // 10 connections that never send anything.
  for (int i = 0; i < 10; ++i) idle.push_back(std::make_unique<Connection>(port()));
  // 20 clients trickling a header one byte every 50 ms.
  std::vector<std::unique_ptr<Connection>> trickling;
  for (int i = 0; i < 20; ++i) trickling.push_back(std::make_unique<Connection>(port()));
  std::atomic<bool> done{false};
  std::thread trickler([&] {
    const std::string header =
        "GET /$/lento HTTP/1.1\r\nHost: x\r\nX-Lento: " + std::string(200, 'z');
    for (std::size_t i = 0; i < header.size() && !done; ++i) {
      for (auto& c : trickling) c->Send(std::string_view(&header[i], 1));
      std::this_thread::sleep_for(50ms);
    }
  });
  std::this_thread::sleep_for(300ms);

  for (int round = 0; round < 5; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    Browser b(port());
    auto page = b.Get("/");
    auto file = Request(port(), "GET", "/ok.txt");
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(file.status, 200);
    EXPECT_LT(took, 1s);  // the header timeout (10 s) never comes into play
  }
  // The idle keep-alive connections are still usable.
  idle[0]->Send("GET /ok.txt HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(idle[0]->Read().body, "ok");
  done = true;
  trickler.join();
}

TEST_F(ConnectionsTest, SlowHeaderIsCutAtTheHeaderTimeout) {
  options_.header_timeout = 500ms;
  StartServer();
  Connection slow(port());
  slow.Send("GET /ok.txt HTTP/1.1\r\nHo");
  auto t0 = std::chrono::steady_clock::now();
  std::atomic<bool> stop{false};
  std::thread t([&] {
    while (!stop && slow.Send("s")) std::this_thread::sleep_for(50ms);
  });
  EXPECT_TRUE(slow.WaitClosed(5s));
  stop = true;
  t.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
  EXPECT_EQ(Request(port(), "GET", "/ok.txt").status, 200);
}

TEST_F(ConnectionsTest, SlowBodyIsCutAtTheBodyTimeout) {
  options_.body_timeout = 500ms;
  StartServer();
  Connection slow(port());
  slow.Send("POST /$/ev HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nab");
  EXPECT_TRUE(slow.WaitClosed(5s));
  EXPECT_EQ(stats_.created, 0);
}

TEST_F(ConnectionsTest, IdleKeepAliveIsClosedAtTheIdleTimeout) {
  options_.idle_timeout = 400ms;
  StartServer();
  Connection c(port());
  c.Send("GET /ok.txt HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_EQ(c.Read().status, 200);
  c.Send("GET /ok.txt HTTP/1.1\r\nHost: x\r\n\r\n");  // keep-alive: a second request works
  ASSERT_EQ(c.Read().status, 200);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(c.WaitClosed(5s));
  EXPECT_GT(std::chrono::steady_clock::now() - t0, 300ms);
}

TEST_F(ConnectionsTest, PipelinedRequestsAreAnsweredInOrder) {
  StartServer();
  WriteFile(wwwroot_ / "two.txt", "two");
  Connection c(port());
  c.Send(
      "GET /ok.txt HTTP/1.1\r\nHost: x\r\n\r\nGET /two.txt HTTP/1.1\r\nHost: x\r\n\r\nGET / "
      "HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(c.Read().body, "ok");
  EXPECT_EQ(c.Read().body, "two");
  EXPECT_EQ(c.Read().body.rfind("session=1", 0), 0u);
}

}  // namespace
}  // namespace webtest
