// web_live_bench: the pages' live notices at 200 open pages.
//
// Runs the real HttpServer (web layer) with a minimal application that grants
// each session the topic "medico-1" at its page load and publishes a change
// of it at "/$/publish". 200 listeners (20 sessions x 10 streams, the default
// cap per session) stay open while:
//   - idle: the process's CPU time over a window, as a share of one core,
//     beside the same window with the server up and no listener (the floor);
//   - changes: a session publishes a change through an ordinary request and
//     the time until each of the 200 listeners has the new counter is taken;
//     per change the slowest listener and the median one, beside the round
//     trip of an ordinary request on the same server (the floor).
// Prints the figures; targets (idle < 1% of one core, every listener within
// 2 s, median <= 200 ms) are judged from them. Usage:
//   web_live_bench [listeners=200] [idle seconds=30] [changes=30]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../timing.h"
#include "web/server/http_server.h"
#include "web/server/live_topics.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchApp : public web::SessionApp {
 public:
  web::Response Handle(const web::Request& r) override {
    if (r.path == "/") web::LiveTopics::Shared().Grant("medico-1");
    if (r.path == "/$/publish") web::LiveTopics::Shared().Publish("medico-1");
    web::Response resp;
    resp.content_type = "text/plain";
    resp.body = "ok";
    return resp;
  }
};

int Connect(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("connect failed");
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void SendAll(int fd, const std::string& text) {
  if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("send failed");
}

// Reads one whole response with a Content-Length ("ok" bodies).
std::string ReadResponse(int fd) {
  std::string in;
  char buf[4096];
  for (;;) {
    const auto end = in.find("\r\n\r\n");
    if (end != std::string::npos) {
      const auto cl = in.find("Content-Length: ");
      const std::size_t length = cl == std::string::npos ? 0 : std::atoi(in.c_str() + cl + 16);
      if (in.size() >= end + 4 + length) return in;
    }
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) throw std::runtime_error("connection closed");
    in.append(buf, static_cast<std::size_t>(n));
  }
}

std::string Get(int fd, const std::string& target, const std::string& cookie) {
  SendAll(fd, "GET " + target + " HTTP/1.1\r\nHost: b\r\nAccept: text/html\r\n" +
                  (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") + "\r\n");
  return ReadResponse(fd);
}

std::string NewSession(std::uint16_t port) {
  const int fd = Connect(port);
  const std::string r = Get(fd, "/", "");
  ::close(fd);
  const auto at = r.find("SID=");
  return r.substr(at, r.find(';', at) - at);
}

double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The process's CPU over `seconds` of doing nothing, in % of one core.
double IdleCpu(int seconds) {
  const double c0 = CpuSeconds();
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return 100.0 * (CpuSeconds() - c0) / std::chrono::duration<double>(Clock::now() - t0).count();
}

// Waits up to `timeout_ms` for the listeners, appends what each ready one
// sent to its `seen` text and calls `after` with its index.
template <class After>
void ReadListeners(int ep, const std::vector<int>& fds, std::vector<std::string>& seen,
                   int timeout_ms, After&& after) {
  epoll_event evs[64];
  const int n = ::epoll_wait(ep, evs, 64, timeout_ms);
  for (int k = 0; k < n; ++k) {
    const auto i = evs[k].data.u32;
    char buf[4096];
    const ssize_t got = ::recv(fds[i], buf, sizeof buf, 0);
    if (got > 0) seen[i].append(buf, static_cast<std::size_t>(got));
    after(i);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int listeners = argc > 1 ? std::atoi(argv[1]) : 200;
  const int idle_seconds = argc > 2 ? std::atoi(argv[2]) : 30;
  const int changes = argc > 3 ? std::atoi(argv[3]) : 30;
  constexpr int kPerSession = 10;

  web::ServerOptions options;
  options.port = 0;
  options.workers = 4;
  options.session_timeout = std::chrono::minutes(30);
  options.max_live_streams = static_cast<std::size_t>(listeners) + 10;
  options.max_live_streams_per_session = kPerSession;
  web::HttpServer server(options, [] { return std::make_unique<BenchApp>(); });
  server.Start();
  const std::uint16_t port = server.Port();

  const int sessions = (listeners + kPerSession - 1) / kPerSession;
  std::vector<std::string> cookies;
  for (int s = 0; s < sessions; ++s) cookies.push_back(NewSession(port));

  const double idle_floor = IdleCpu(idle_seconds);

  // The listeners, all of them told nothing yet (counter 0).
  const int ep = ::epoll_create1(EPOLL_CLOEXEC);
  std::vector<int> fds;
  std::vector<std::string> seen(static_cast<std::size_t>(listeners));
  for (int i = 0; i < listeners; ++i) {
    const int fd = Connect(port);
    SendAll(fd, "GET /$/avisos?topico=medico-1&desde=0 HTTP/1.1\r\nHost: b\r\nCookie: " +
                    cookies[static_cast<std::size_t>(i / kPerSession)] + "\r\n\r\n");
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = static_cast<std::uint32_t>(i);
    ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    fds.push_back(fd);
  }
  // Every stream answered.
  int open = 0;
  std::vector<bool> headed(static_cast<std::size_t>(listeners), false);
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (open < listeners && Clock::now() < deadline) {
    ReadListeners(ep, fds, seen, 1000, [&](std::uint32_t i) {
      if (!headed[i] && seen[i].find("text/event-stream") != std::string::npos) {
        headed[i] = true;
        ++open;
        seen[i].clear();
      }
    });
  }
  if (open < listeners) {
    std::fprintf(stderr, "only %d of %d listeners opened\n", open, listeners);
    return 1;
  }

  const double idle_loaded = IdleCpu(idle_seconds);

  // The floor: an ordinary request's round trip.
  const int publisher = Connect(port);
  const auto floor = bench::Time(30, [&] { Get(publisher, "/$/x", cookies[0]); });

  std::vector<double> slowest, median;
  for (int c = 1; c <= changes; ++c) {
    const std::string expected = "\"contador\":" + std::to_string(c) + "}";
    for (auto& s : seen) s.clear();
    std::vector<double> arrival;
    const auto t0 = Clock::now();
    Get(publisher, "/$/publish", cookies[0]);
    std::vector<bool> got(static_cast<std::size_t>(listeners), false);
    while (static_cast<int>(arrival.size()) < listeners &&
           Clock::now() - t0 < std::chrono::seconds(5)) {
      ReadListeners(ep, fds, seen, 100, [&](std::uint32_t i) {
        if (!got[i] && seen[i].find(expected) != std::string::npos) {
          got[i] = true;
          arrival.push_back(bench::MsSince(t0));
        }
      });
    }
    if (static_cast<int>(arrival.size()) < listeners) {
      std::fprintf(stderr, "change %d reached %zu of %d listeners in 5 s\n", c, arrival.size(),
                   listeners);
      return 1;
    }
    slowest.push_back(*std::max_element(arrival.begin(), arrival.end()));
    median.push_back(bench::Median(arrival));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  std::printf("live notices: %d listeners (%d sessions x %d), %d changes\n", listeners, sessions,
              kPerSession, changes);
  std::printf("idle CPU over %d s: %.3f%% of one core (floor, no listener: %.3f%%)\n", idle_seconds,
              idle_loaded, idle_floor);
  std::printf(
      "change to all listeners: slowest listener median %.2f ms, worst %.2f ms; median listener "
      "median %.2f ms (floor, one request's round trip: median %.2f ms)\n",
      bench::Median(slowest), *std::max_element(slowest.begin(), slowest.end()),
      bench::Median(median), bench::Median(floor));
  for (int fd : fds) ::close(fd);
  ::close(publisher);
  ::close(ep);
  server.Stop();
  server.Wait();
  return 0;
}
