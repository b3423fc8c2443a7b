// A page's live notices over real HTTP (web/server/live_topics.h): the
// stream tells a granted topic's counter at once and at every change, holds
// no worker, refuses what it must (no session, a topic not granted, a bad
// name, the overall cap), gives a session's oldest stream up for its newest,
// and ends with its session and with the server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fake_app.h"
#include "http_client.h"
#include "rtl/unique_fd.h"
#include "web/server/live_topics.h"

namespace webtest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One open request to the live notices, read as it arrives.
class EventStream {
 public:
  EventStream(std::uint16_t port, const std::string& cookie, const std::string& query,
              const std::string& extra = "") {
    fd_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      throw std::runtime_error("connect failed");
    const std::string request =
        "GET /$/avisos?" + query + " HTTP/1.1\r\nHost: localhost\r\nAccept: text/event-stream\r\n" +
        (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") + extra + "\r\n";
    ::send(fd_.get(), request.data(), request.size(), MSG_NOSIGNAL);
  }

  // True once everything read so far contains `text`.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = Clock::now() + timeout;
    while (received_.find(text) == std::string::npos)
      if (!Fill(deadline)) return false;
    return true;
  }

  // True when the server closes the stream within `timeout`.
  bool WaitClosed(std::chrono::milliseconds timeout = 5s) {
    const auto deadline = Clock::now() + timeout;
    while (!closed_)
      if (!Fill(deadline)) return closed_;
    return true;
  }

  const std::string& received() const { return received_; }

 private:
  bool Fill(Clock::time_point deadline) {
    if (closed_) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms) return false;
    pollfd p{fd_.get(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::recv(fd_.get(), buf, sizeof buf, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    received_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  rtl::UniqueFd fd_;
  std::string received_;
  bool closed_ = false;
};

std::string Event(const std::string& topic, int counter) {
  return "data: {\"topico\":\"" + topic + "\",\"contador\":" + std::to_string(counter) + "}";
}

class LiveStreamTest : public ServerTest {
 protected:
  LiveStreamTest() { options_.session_timeout = 30s; }

  // A browser with a session granted `topic`.
  std::unique_ptr<Browser> Desk(const std::string& topic) {
    auto b = std::make_unique<Browser>(port());
    b->Get("/");
    EXPECT_EQ(b->Get("/$/grant?" + topic).status, 200);
    EXPECT_TRUE(web::LiveTopics::Shared().Granted(b->cookie().substr(4), topic)) << b->cookie();
    return b;
  }
  int Counter(const std::string& topic) {
    return static_cast<int>(web::LiveTopics::Shared().Counter(topic));
  }
};

TEST_F(LiveStreamTest, AChangeReachesTheListenersOfItsTopicOnly) {
  StartServer();
  auto a = Desk("medico-1"), b = Desk("medico-1"), c = Desk("medico-2");
  const int start = Counter("medico-1");
  EventStream first(port(), a->cookie(), "topico=medico-1&desde=" + std::to_string(start));
  EventStream behind(port(), b->cookie(), "topico=medico-1&desde=999999");
  EventStream other(port(), c->cookie(),
                    "topico=medico-2&desde=" + std::to_string(Counter("medico-2")));
  ASSERT_TRUE(first.WaitFor("text/event-stream")) << first.received();
  // A page behind gets the counter at once; one up to date gets nothing yet.
  ASSERT_TRUE(behind.WaitFor(Event("medico-1", start)));
  EXPECT_EQ(first.received().find("data:"), std::string::npos);

  ASSERT_EQ(c->Get("/$/publish?medico-1").status, 200);
  EXPECT_TRUE(
      first.WaitFor("id: " + std::to_string(start + 1) + "\n" + Event("medico-1", start + 1)));
  EXPECT_TRUE(behind.WaitFor(Event("medico-1", start + 1)));
  EXPECT_FALSE(other.WaitFor("data:", 300ms));
  EXPECT_EQ(first.received().find("Set-Cookie"), std::string::npos);
}

// The first page of a session is drawn while the session is made: what the
// application grants then is the new session's.
TEST_F(LiveStreamTest, ATopicGrantedWhileTheSessionIsMadeIsTheSessions) {
  stats_.grant_on_creation = "medico-9";
  StartServer();
  Browser a(port());
  a.Get("/");
  EventStream s(port(), a.cookie(), "topico=medico-9");
  EXPECT_TRUE(s.WaitFor("text/event-stream")) << s.received();
}

TEST_F(LiveStreamTest, AReconnectingPageCatchesUpFromItsLastEvent) {
  StartServer();
  auto a = Desk("medico-7");
  a->Get("/$/publish?medico-7");
  const int now = Counter("medico-7");
  // The browser's own reconnection says the last id it got.
  EventStream missed(port(), a->cookie(), "topico=medico-7&desde=" + std::to_string(now),
                     "Last-Event-ID: " + std::to_string(now - 1) + "\r\n");
  EXPECT_TRUE(missed.WaitFor(Event("medico-7", now)));
  EventStream current(port(), a->cookie(), "topico=medico-7",
                      "Last-Event-ID: " + std::to_string(now) + "\r\n");
  ASSERT_TRUE(current.WaitFor("text/event-stream"));
  EXPECT_FALSE(current.WaitFor("data:", 300ms));
}

TEST_F(LiveStreamTest, WhatIsRefusedIsRefusedWithoutAStream) {
  StartServer();
  auto a = Desk("medico-3");
  struct Case {
    const char* what;
    std::string cookie;
    std::string query;
    const char* expected;
  };
  for (const Case& c : {Case{"no session", "", "topico=medico-3", "X-Session-Expired: 1"},
                        Case{"stale cookie", "SID=0123456789abcdef0123456789abcdef",
                             "topico=medico-3", "X-Session-Expired: 1"},
                        Case{"not granted", a->cookie(), "topico=medico-4", "HTTP/1.1 403"},
                        Case{"bad name", a->cookie(), "topico=MEDICO%203", "HTTP/1.1 400"},
                        Case{"no topic", a->cookie(), "desde=1", "HTTP/1.1 400"}}) {
    EventStream s(port(), c.cookie, c.query);
    EXPECT_TRUE(s.WaitFor(c.expected)) << c.what << ": " << s.received();
    EXPECT_EQ(s.received().find("text/event-stream"), std::string::npos) << c.what;
  }
  EXPECT_EQ(web::LiveTopics::Shared().ListenerCount(), 0u);
}

TEST_F(LiveStreamTest, StreamsHoldNoWorkerAndAreCapped) {
  options_.workers = 1;
  options_.max_workers = 1;
  options_.max_live_streams = 6;
  options_.max_live_streams_per_session = 3;
  StartServer();
  std::vector<std::unique_ptr<Browser>> desks;
  std::vector<std::unique_ptr<EventStream>> streams;
  for (int d = 0; d < 2; ++d) {
    desks.push_back(Desk("medico-5"));
    for (int i = 0; i < 3; ++i) {
      streams.push_back(
          std::make_unique<EventStream>(port(), desks.back()->cookie(), "topico=medico-5"));
      ASSERT_TRUE(streams.back()->WaitFor("text/event-stream"));
    }
  }
  // Six streams open and the one worker still answers at once.
  const auto t0 = Clock::now();
  EXPECT_EQ(desks[0]->Get("/$/x").status, 200);
  EXPECT_LT(Clock::now() - t0, 2s);

  // A session's fourth stream closes its oldest.
  EventStream fourth(port(), desks[0]->cookie(), "topico=medico-5");
  ASSERT_TRUE(fourth.WaitFor("text/event-stream"));
  EXPECT_TRUE(streams[0]->WaitClosed());
  EXPECT_FALSE(streams[1]->WaitClosed(200ms));

  // Over the overall cap a new session's stream gets 503.
  auto third = Desk("medico-5");
  EventStream refused(port(), third->cookie(), "topico=medico-5");
  EXPECT_TRUE(refused.WaitFor("HTTP/1.1 503"));
  bool logged = false;
  for (const auto& line : LogLines()) logged |= line.find("Avisos ao vivo") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(LiveStreamTest, TheStreamEndsWithItsSessionAndWithTheServer) {
  options_.session_timeout = 600ms;
  StartServer();
  auto a = Desk("medico-8");
  EventStream ending(port(), a->cookie(), "topico=medico-8");
  ASSERT_TRUE(ending.WaitFor("text/event-stream"));
  // An open stream does not keep its session alive.
  EXPECT_TRUE(ending.WaitClosed(10s));
  EXPECT_EQ(a->Get("/$/x").Header("x-session-expired"), "1");

  auto b = Desk("medico-8");
  EventStream open(port(), b->cookie(), "topico=medico-8");
  ASSERT_TRUE(open.WaitFor("text/event-stream"));
  const auto t0 = Clock::now();
  StopServer();
  EXPECT_LT(Clock::now() - t0, 3s);
  EXPECT_TRUE(open.WaitClosed(1s));
}

}  // namespace
}  // namespace webtest
