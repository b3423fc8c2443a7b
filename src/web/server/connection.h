// One client TCP connection of the HttpServer: reads requests one after the
// other (keep-alive), enforces the size limits and timeouts, answers static
// files itself and hands application requests to the worker pool.
//
// Threads: every member runs on the one I/O thread of the connection's I/O
// context; application work finishes on a worker and posts its answer back
// to that context. Close() may be called from any thread. Owned by shared_ptr:
// pending operations keep it alive.
//
// A page's live notices (kLivePath) turn the connection into a stream of
// server-sent events for the rest of its life (live_stream.cpp): it then
// holds no worker and only writes the counters LiveTopics hands it.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>

#include "web/app_handler.h"
#include "web/server/security_headers.h"

namespace web {

struct ServerCore;
struct LiveState;

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(boost::asio::ip::tcp::socket socket, ServerCore& core);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Start();
  void Close();

  // Told by LiveTopics (any thread): the topic's counter is now `counter`.
  void LiveChanged(std::uint64_t counter);

 private:
  using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;
  using RequestMsg = boost::beast::http::request<boost::beast::http::string_body>;

  void WaitForRequest();
  void ReadHeader();
  void OnHeader(boost::beast::error_code ec);
  void ReadBody();
  void OnBody(boost::beast::error_code ec);
  void OnReadError(boost::beast::error_code ec);
  void Route();
  void ServeStatic(const RequestMsg& req, std::string_view raw_path);
  void ServeApplication(RequestMsg&& req, std::string path, std::string query);
  void SendAppResponse(const Response& response, unsigned version, bool keep_alive, bool head);
  void SendError(int status);
  // 413 for a body over the limit, with one line in the operator's log; an
  // event of a page gets its answer as an alert, so the page stays.
  void SendTooLarge();
  // False, with 421 sent and a line in the log, when the request's Host is
  // not one of ServerOptions::hosts.
  bool CheckHost();
  // The peer's address as text ("" when the socket has none any more).
  std::string PeerAddress();

  // The live notices stream (live_stream.cpp): answers the request of the
  // session `session_id` and keeps the connection open for its events.
  void ServeLive(const Request& request, const std::string& session_id, unsigned version);
  void LiveWrite();
  void LiveKeepAlive();
  void LiveWatchPeer();
  void LiveEnd();

  // Writes an answer with the security headers (security_headers.h).
  template <class Message>
  void Send(std::shared_ptr<Message> message, bool keep_alive, Framing framing = Framing::kNone);
  void OnWritten(boost::beast::error_code ec, bool keep_alive);
  void CloseGracefully();
  void Drain();

  ServerCore& core_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  std::shared_ptr<void> pending_;        // the response being written
  std::unique_ptr<char[]> file_buffer_;  // small static files are read into this
  std::size_t file_buffer_capacity_ = 0;
  bool first_request_ = true;
  std::size_t drained_ = 0;
  std::unique_ptr<LiveState> live_;  // set once the connection streams live notices
  std::string address_;              // the client's address, set by Start
  bool placed_ = false;              // counted in the address's open connections
};

}  // namespace web
