// Memory per idle session: starts a server whose sessions hold an empty
// application, opens 1,000 sessions over HTTP (one connection each, closed
// afterwards) and reports the heap and resident memory they added.
// Target: at most 64 KiB per session apart from the application's state.
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "rtl/unique_fd.h"
#include "web/server/http_server.h"

namespace {

class EmptyApp : public web::SessionApp {
 public:
  web::Response Handle(const web::Request&) override {
    web::Response r;
    r.body = "ok";
    return r;
  }
};

long HeapInUse() {
  return static_cast<long>(mallinfo2().uordblks);
}

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// One GET "/" without cookie on its own connection; true on a 200 with a cookie.
bool OpenSession(std::uint16_t port) {
  const rtl::UniqueFd socket(::socket(AF_INET, SOCK_STREAM, 0));
  const int fd = socket.get();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
  const char req[] = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  ::send(fd, req, sizeof req - 1, 0);
  std::string answer;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  return answer.rfind("HTTP/1.1 200", 0) == 0 &&
         answer.find("Set-Cookie: SID=") != std::string::npos;
}

}  // namespace

int main() {
  constexpr int kSessions = 1000;
  web::ServerOptions opts;
  opts.port = 0;
  opts.session_timeout = std::chrono::minutes(10);
  web::HttpServer server(opts, [] { return std::make_unique<EmptyApp>(); });
  server.Start();
  // Warm up threads, pools and allocator arenas.
  for (int i = 0; i < 50; ++i) OpenSession(server.Port());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  malloc_trim(0);
  const long heap0 = HeapInUse();
  const long rss0 = ResidentBytes();
  const std::size_t count0 = server.SessionCount();

  for (int i = 0; i < kSessions; ++i)
    if (!OpenSession(server.Port())) throw std::runtime_error("session request failed");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // connections wind down
  malloc_trim(0);
  const long heap1 = HeapInUse();
  const long rss1 = ResidentBytes();
  const std::size_t added = server.SessionCount() - count0;

  std::printf("sessions added: %zu\n", added);
  std::printf("heap per idle session: %.0f bytes (application state: %zu bytes)\n",
              double(heap1 - heap0) / double(added), sizeof(EmptyApp));
  std::printf("resident memory per idle session: %.0f bytes\n",
              double(rss1 - rss0) / double(added));
  std::printf("target: <= 65536 bytes per session\n");
  const bool ok = (heap1 - heap0) / double(added) <= 65536.0 && added == kSessions;
  server.Stop();
  server.Wait();
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
