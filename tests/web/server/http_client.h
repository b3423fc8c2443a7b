// A deliberately small HTTP/1.1 client over plain sockets for the server
// tests: it can send anything (malformed requests, headers one byte at a
// time) and read one response at a time. One thread per object.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "rtl/unique_fd.h"

namespace webtest {

struct HttpResponse {
  int status = 0;  // 0 when the connection closed without an answer
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;

  // First value of a header, or "" when absent.
  std::string Header(const std::string& name) const;
};

// One TCP connection to 127.0.0.1:port, from `from` (another loopback
// address, such as 127.0.0.2, is another client to the server). Closes on
// destruction.
class Connection {
 public:
  explicit Connection(std::uint16_t port, const char* from = nullptr);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends bytes; false if the peer closed the connection.
  bool Send(std::string_view bytes);

  // Reads one response. `head`: the request was HEAD (no body follows).
  // Returns status 0 when the connection closes or the time runs out first.
  HttpResponse Read(bool head = false,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // True when the server closes the connection within `timeout`.
  bool WaitClosed(std::chrono::milliseconds timeout);

 private:
  bool Fill(std::chrono::steady_clock::time_point deadline);  // reads more into buffer_
  rtl::UniqueFd fd_;
  std::string buffer_;
};

// GET (or another method) on a fresh connection.
HttpResponse Request(std::uint16_t port, const std::string& method, const std::string& target,
                     const std::string& extra_headers = "", const std::string& body = "");

// A browser's cookie store for the session cookie.
class Browser {
 public:
  explicit Browser(std::uint16_t port) : port_(port) {}
  HttpResponse Get(const std::string& target);
  HttpResponse Post(const std::string& target, const std::string& body);
  const std::string& cookie() const { return cookie_; }  // "SID=..." or ""
  void set_cookie(std::string c) { cookie_ = std::move(c); }

 private:
  HttpResponse Send(const std::string& method, const std::string& target, const std::string& body);
  std::uint16_t port_;
  std::string cookie_;
};

}  // namespace webtest
