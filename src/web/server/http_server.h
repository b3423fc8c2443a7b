// web::HttpServer: the HTTP/1.1 server of the web layer (no TLS, keep-alive).
//
// It serves the static folders (wwwroot at "/", the files folder at
// "/files/") and hands every application path (web::IsApplicationPath) to the
// browser's session: one session per browser by cookie, created through the
// SessionFactory, ended after `session_timeout` without requests or when the
// server stops. Connections are asynchronous (a few I/O threads serve them
// all), so idle keep-alive connections and slow clients hold no thread; the
// application's code (SessionApp::Handle and the factory, which wait on the
// database) runs on a pool of `workers` threads, one request per session at a
// time, sessions in parallel. Oversized or malformed requests get 414, 431,
// 413 or 400 and the server keeps serving. The paths of
// ServerOptions::sessionless are answered without any session. Every answer
// carries the security headers of security_headers.h; a Host the server
// does not know gets 421 (ServerOptions::hosts); methods other than GET,
// HEAD and POST on an application path get 405, no session touched; an
// HTTP/1.0 request with a Transfer-Encoding is answered and its connection
// closed (its framing is in doubt).
//
// Use from the host:
//   web::ServerOptions opts{.address = "0.0.0.0", .port = 3070, .wwwroot = app / "wwwroot",
//                           .files = app / "files", .session_timeout = std::chrono::minutes(10),
//                           .workers = 8, .log = [](const std::string& line) { ... }};
//   web::HttpServer server(opts, factory);
//   server.Start();             // throws std::runtime_error if the port cannot be opened
//   server.StopOnSignals();     // optional: SIGINT/SIGTERM call Stop()
//   server.Wait();              // returns after Stop(), with every session ended
//
// Threads: construct, Start, Wait and destroy from one owning thread. Stop()
// may be called from any thread, signal watchers and request handlers
// included; it only asks for the stop and returns at once. The log function
// is called from any of the server's threads, one call at a time; it never
// receives cookies or request bodies.
//
// Only a page load makes a session: a GET of a page path (web::IsPagePath) by
// a client that takes documents (not an image or script of another page);
// HEAD, other methods, static files and the event endpoints never do. An
// event without a live session gets the expired-session answer.
//
// A request whose cookie names a session that no longer exists gets a page
// saying so (header "X-Session-Expired: 1", status 200, cookie cleared), so a
// browser script posting to "/$/..." can tell it apart and reload "/".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "web/app_handler.h"

namespace web {

struct ServerOptions {
  std::string address = "127.0.0.1";  // "0.0.0.0" to listen on every interface
  std::uint16_t port = 3070;          // 0 picks a free port (see HttpServer::Port)
  std::filesystem::path wwwroot;      // served at "/"
  std::filesystem::path files;        // served at "/files/"
  std::chrono::milliseconds session_timeout = std::chrono::minutes(10);
  int workers = 8;  // threads running application code
  // The pool grows up to this many threads, one at a time, while every
  // worker has been busy for `saturation_delay` (requests stuck waiting in
  // the database must not keep the other sessions from being served); the
  // log says that requests are waiting.
  int max_workers = 64;
  std::chrono::milliseconds saturation_delay = std::chrono::seconds(1);
  int io_threads = 0;  // threads serving connections; 0: one per core, at most 4
  std::function<void(const std::string&)> log;  // start, stop, errors; may be empty

  // Stopping. The requests under way get half of `stop_deadline` to end;
  // then `cancel_work` is called (the host cancels its database calls; it
  // returns one line per thing cancelled, for the log) and they get the
  // other half. Requests still running after that are logged as abandoned,
  // the sessions not inside a request are ended (their connections closed)
  // and the process ends with exit code 1: a thread stuck in a call cannot
  // be ended any other way.
  std::chrono::milliseconds stop_deadline = std::chrono::seconds(8);
  std::function<std::vector<std::string>()> cancel_work;

  // The server's own answers at fixed application paths (a monitoring probe
  // such as "/$/saude"): GET and HEAD of exactly that path run the handler on
  // threads of their own (one, two while it is busy; not the workers, which
  // may all be waiting in the database), with no session looked up or
  // created whatever cookie the request carries; other methods get 405. A
  // handler that throws gets a 500 page and one log line. Handlers may run on
  // two threads at once and should end within a bounded time.
  std::map<std::string, std::function<Response(const Request&)>> sessionless;

  // Sessions: a new browser beyond either cap gets the "servidor cheio"
  // page (503) until sessions end; 0 means no cap.
  std::size_t max_sessions = 0;
  std::size_t max_sessions_per_address = 0;

  // Live notices (kLivePath): streams at once overall and per session (a
  // session's oldest stream gives way to its newest); 0 means no cap. An
  // idle stream gets a comment line every `live_keepalive`, so a peer gone
  // without a word is found out.
  std::size_t max_live_streams = 500;
  std::size_t max_live_streams_per_session = 10;
  std::chrono::milliseconds live_keepalive = std::chrono::seconds(25);

  // The hosts this server answers to (rtl::HostName's form: lower case,
  // IPv6 in brackets, no port). A request whose Host names any other, or
  // none, gets 421 before anything else, no session looked up or made: a
  // page of another site whose name was pointed at this machine (DNS
  // rebinding) reaches nothing. Empty: every Host is taken.
  std::vector<std::string> hosts;

  // Session cookies carry Secure (browsers reach the server over HTTPS
  // through a TLS proxy).
  bool secure_cookies = false;

  // Open connections of one client address at once; a connection beyond it
  // gets 503 and is closed, so one address cannot take every descriptor
  // (a flood of slow bodies). 0: no cap.
  std::size_t max_connections_per_address = 0;

  // Request limits.
  std::size_t max_uri = 8 * 1024;            // request target length -> 414
  std::size_t max_header_bytes = 16 * 1024;  // all header fields together -> 431
  std::size_t max_header_count = 100;        // number of header fields -> 431
  std::uint64_t max_body = kDefaultMaxBodyBytes;  // body, chunked or not -> 413

  // Timeouts.
  std::chrono::milliseconds header_timeout = std::chrono::seconds(10);  // whole header must arrive
  std::chrono::milliseconds body_timeout = std::chrono::seconds(30);    // whole body must arrive
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(60);  // keep-alive between requests
  std::chrono::milliseconds write_timeout = std::chrono::seconds(60);  // sending one response
};

class HttpServer {
 public:
  HttpServer(ServerOptions options, SessionFactory factory);
  ~HttpServer();  // stops and waits if still running
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Opens the listening socket and starts serving. Throws std::runtime_error
  // with a message for the operator when the address or port cannot be used
  // (for instance the port is already in use).
  void Start();

  // The port actually listened on (useful with port 0). Valid after Start.
  std::uint16_t Port() const;

  // Makes SIGINT and SIGTERM call Stop(). Call after Start.
  void StopOnSignals();

  // Asks the server to stop: no new connections or requests. Non-blocking,
  // callable from any thread, any number of times.
  void Stop();

  // Blocks until Stop() is called, then closes every connection, lets the
  // requests under way finish (within ServerOptions::stop_deadline, else the
  // process ends), ends every session (destroying their SessionApp) and
  // joins all threads. Returns at once if already stopped.
  void Wait();

  // Number of live sessions.
  std::size_t SessionCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace web
