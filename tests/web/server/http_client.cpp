/*
 * Implements the raw test client. Connection owns one socket to the loopback server and keeps
 * unread bytes in buffer_. This lets Read parse exactly one response and leave any bytes that
 * follow for the next call. Every receive goes through ReceiveBefore, which bounds each wait by
 * one deadline covering the whole response. Request opens a fresh Connection per call, and Browser
 * builds on Request to resend and update the SID cookie.
 */
#include "http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "rtl/strings.h"

namespace webtest {

namespace {

// The value -2 is kept apart from recv's -1 for an error and 0 for end of stream.
constexpr ssize_t kTimedOut = -2;

// Waits until `fd` is readable or `deadline` passes, then reads into `buf`.
// Returns the bytes read, 0 when the peer closed, -1 on an error, or
// kTimedOut when the deadline came first.
ssize_t ReceiveBefore(int fd, std::chrono::steady_clock::time_point deadline, char* buf,
                      std::size_t size) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The remaining time is recomputed every turn, so retries after EINTR never run past the
    // deadline. Less than 1 ms left truncates to 0 and counts as timed out.
    if (left.count() <= 0) return kTimedOut;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    // A poll result of 0 means it ran out of time; the next turn then finds no time left and
    // returns kTimedOut.
    if (r == 0) continue;
    ssize_t n = ::recv(fd, buf, size, 0);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

}  // namespace

std::string HttpResponse::Header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

Connection::Connection(std::uint16_t port, const char* from) {
  fd_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd_.valid()) throw std::runtime_error("socket failed");
  // Binding before connect picks the source address the server sees.
  if (from) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::inet_pton(AF_INET, from, &local.sin_addr) != 1 ||
        ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
      throw std::runtime_error(std::string("bind to ") + from + " failed");
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    throw std::runtime_error("connect failed");
  }
  // Turning off Nagle's algorithm sends small pieces at once instead of holding them back to merge
  // with later bytes.
  int one = 1;
  ::setsockopt(fd_.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool Connection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // would end the test process.
    ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A partial send advances the view, and the loop sends the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool Connection::Fill(std::chrono::steady_clock::time_point deadline) {
  char buf[16384];
  ssize_t n = ReceiveBefore(fd_.get(), deadline, buf, sizeof buf);
  // A timeout, a close and an error all give false, and callers cannot tell them apart.
  if (n <= 0) return false;
  buffer_.append(buf, static_cast<std::size_t>(n));
  return true;
}

HttpResponse Connection::Read(bool head, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  HttpResponse r;
  std::size_t end;
  // The loop reads until the blank line that ends the header. If that fails, the response is
  // returned with status 0.
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
    if (!Fill(deadline)) return r;
  std::string head_text = buffer_.substr(0, end);
  // Four bytes are dropped for the CRLFCRLF, so buffer_ now starts at the body or at the next
  // response.
  buffer_.erase(0, end + 4);
  std::size_t eol = head_text.find("\r\n");
  std::string status_line = head_text.substr(0, eol);
  // "HTTP/1.1 200" is 12 characters, and the status digits sit at offsets 9 to 11.
  if (status_line.size() < 12) return r;
  int status = std::stoi(status_line.substr(9, 3));
  // Without a CRLF the head is only the status line, so there are no header lines to read.
  std::size_t pos = eol == std::string::npos ? head_text.size() : eol + 2;
  while (pos < head_text.size()) {
    std::size_t next = head_text.find("\r\n", pos);
    if (next == std::string::npos) next = head_text.size();
    std::string line = head_text.substr(pos, next - pos);
    pos = next + 2;
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    name = rtl::LowerAscii(name);
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    r.headers.emplace(name, value);
  }
  // The recursive call parses the real response from whatever is left in buffer_, with a fresh
  // full timeout.
  if (status == 100) return Read(head, timeout);  // interim answer: the real one follows
  std::size_t length = 0;
  bool has_length = false;
  if (auto cl = r.Header("content-length"); !cl.empty()) {
    length = std::stoul(cl);
    has_length = true;
  }
  // HEAD, 304 and 204 carry no body whatever Content-Length says, so nothing is consumed for them.
  if (head || status == 304 || status == 204) length = 0, has_length = true;
  if (has_length) {
    while (buffer_.size() < length)
      if (!Fill(deadline)) return HttpResponse{};
    r.body = buffer_.substr(0, length);
    buffer_.erase(0, length);
  } else {
    // With no length, reading goes on until the server closes or the deadline passes. A connection
    // kept open therefore costs the whole timeout.
    while (Fill(deadline)) {
    }
    r.body.swap(buffer_);
  }
  // The status is set last, so every early return above reports 0.
  r.status = status;
  return r;
}

bool Connection::WaitClosed(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[4096];
  for (;;) {
    ssize_t n = ReceiveBefore(fd_.get(), deadline, buf, sizeof buf);
    if (n == kTimedOut) return false;
    // A close or an error both count as closed; any data that arrives first is read and thrown
    // away.
    if (n <= 0) return true;
  }
}

HttpResponse Request(std::uint16_t port, const std::string& method, const std::string& target,
                     const std::string& extra_headers, const std::string& body) {
  Connection c(port);
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra_headers;
  // POST always gets a Content-Length, including 0 for an empty body.
  if (!body.empty() || method == "POST")
    req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  req += "\r\n" + body;
  c.Send(req);
  // A failed Send is not checked here; it shows up as status 0 from Read.
  return c.Read(method == "HEAD");
}

HttpResponse Browser::Get(const std::string& target) {
  return Send("GET", target, "");
}

HttpResponse Browser::Post(const std::string& target, const std::string& body) {
  return Send("POST", target, body);
}

HttpResponse Browser::Send(const std::string& method, const std::string& target,
                           const std::string& body) {
  std::string headers;
  if (!cookie_.empty()) headers = "Cookie: " + cookie_ + "\r\n";
  HttpResponse r = Request(port_, method, target, headers, body);
  auto range = r.headers.equal_range("set-cookie");
  for (auto it = range.first; it != range.second; ++it) {
    const std::string& v = it->second;
    // Only the name=value part before the first ';' is kept. For example, "SID=ab; Path=/" stores
    // "SID=ab".
    std::string pair = v.substr(0, v.find(';'));
    if (pair.rfind("SID=", 0) != 0) continue;
    // Max-Age=0 or an empty SID value drops the stored cookie, and any other cookie name is
    // ignored.
    if (v.find("Max-Age=0") != std::string::npos || pair == "SID=")
      cookie_.clear();
    else
      cookie_ = pair;
  }
  return r;
}

}  // namespace webtest
