// The live notices of a page (kLivePath): the connection answers with a
// stream of server-sent events and stays open, holding no worker and doing
// no database work. Each change of the topic (LiveTopics::Publish) writes
// one event with the topic's counter; changes that come while a write is
// under way fold into one event with the latest counter (the page asks for
// what changed anyway). A comment line every keep-alive period finds out a
// peer that went away silently; the peer's close, a failed write, the
// session's end and the server's stop end the stream.
//
// Every function here runs on the connection's I/O thread, except
// LiveChanged, which any thread may call (it posts to that thread).
#include "web/server/live_stream.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <charconv>
#include <optional>

#include "web/server/connection.h"
#include "web/common/error_pages.h"
#include "web/server/server_core.h"
#include "web/server/session_manager.h"

namespace web {

namespace net = boost::asio;
namespace beast = boost::beast;

std::string LiveStreamHead(unsigned version) {
  return std::string(version == 10 ? "HTTP/1.0" : "HTTP/1.1") +
         " 200 OK\r\n"
         "Content-Type: text/event-stream; charset=utf-8\r\n"
         "Cache-Control: no-store\r\n" +
         SecurityHeaderLines() +
         "Connection: close\r\n"
         "\r\n"
         "retry: 3000\n\n";
}

std::string LiveEvent(const std::string& topic, std::uint64_t counter) {
  const std::string n = std::to_string(counter);
  return "id: " + n + "\ndata: {\"topico\":\"" + topic + "\",\"contador\":" + n + "}\n\n";
}

std::string QueryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const std::size_t eq = item.find('=');
    if (item.substr(0, eq) == name)
      return eq == std::string_view::npos ? std::string() : std::string(item.substr(eq + 1));
  }
  return {};
}

namespace {

// A counter text; nothing when it is not one.
std::optional<std::uint64_t> ParseCounter(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

void Connection::ServeLive(const Request& request, const std::string& session_id,
                           unsigned version) {
  auto refuse = [&](int status) {
    Response r = error_pages::HtmlResponse(status, error_pages::HttpError(status));
    if (status == 503) r.headers["Retry-After"] = "30";
    SendAppResponse(r, version, false, false);
  };
  if (request.method != "GET") {
    refuse(405);
    return;
  }
  const std::string topic = QueryValue(request.query, "topico");
  if (!LiveTopics::IsTopicName(topic)) {
    refuse(400);
    return;
  }
  // Where the browser is: the counter it was given (the page, or the last
  // event before its connection dropped).
  std::optional<std::uint64_t> since = ParseCounter(QueryValue(request.query, "desde"));
  if (auto it = request.headers.find("last-event-id"); it != request.headers.end())
    if (auto last = ParseCounter(it->second)) since = last;

  std::weak_ptr<Connection> weak = weak_from_this();
  LiveTopics::Refusal refusal = LiveTopics::Refusal::kNone;
  auto listener = LiveTopics::Shared().Listen(
      session_id, topic,
      [weak](std::uint64_t counter) {
        if (auto self = weak.lock()) self->LiveChanged(counter);
      },
      [weak] {
        if (auto self = weak.lock()) self->Close();
      },
      refusal);
  if (!listener) {
    if (refusal == LiveTopics::Refusal::kFull && core_.descriptor_log.Allow("avisos"))
      core_.log("Avisos ao vivo: limite de " + std::to_string(core_.options.max_live_streams) +
                " conexões atingido; nova conexão recusada");
    refuse(refusal == LiveTopics::Refusal::kFull ? 503 : 403);
    return;
  }
  live_ = std::make_unique<LiveState>(stream_.get_executor());
  live_->listener = std::move(listener);
  live_->topic = topic;
  // Read after listening: a change in between is told twice, never missed.
  live_->latest = LiveTopics::Shared().Counter(topic);
  if (since) {
    live_->sent = *since;
    live_->sent_any = true;
  }
  live_->head = LiveStreamHead(version);
  LiveWrite();
  LiveWatchPeer();
  LiveKeepAlive();
}

void Connection::LiveChanged(std::uint64_t counter) {
  net::post(stream_.get_executor(), [self = shared_from_this(), counter] {
    if (!self->live_ || self->live_->ended) return;
    if (counter > self->live_->latest) self->live_->latest = counter;
    self->LiveWrite();
  });
}

void Connection::LiveWrite() {
  LiveState& live = *live_;
  if (live.ended || live.writing) return;
  live.out = std::move(live.head);
  live.head.clear();
  if (!live.sent_any || live.latest != live.sent) {
    live.out += LiveEvent(live.topic, live.latest);
    live.sent = live.latest;
    live.sent_any = true;
  } else if (live.ping) {
    live.out += ":\n\n";
  }
  live.ping = false;
  if (live.out.empty()) {
    stream_.expires_never();
    return;
  }
  live.writing = true;
  stream_.expires_after(core_.options.write_timeout);
  net::async_write(stream_, net::buffer(live.out),
                   [self = shared_from_this()](beast::error_code ec, std::size_t) {
                     self->live_->writing = false;
                     if (ec) {
                       self->LiveEnd();
                       return;
                     }
                     self->LiveWrite();
                   });
}

void Connection::LiveKeepAlive() {
  live_->keepalive.expires_after(core_.options.live_keepalive);
  live_->keepalive.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec || self->live_->ended) return;
    self->live_->ping = true;
    self->LiveWrite();
    self->LiveKeepAlive();
  });
}

// The browser sends nothing on this connection; a read that ends means it
// went away (or the connection was closed here).
void Connection::LiveWatchPeer() {
  stream_.socket().async_read_some(net::buffer(live_->discard),
                                   [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                     if (ec) {
                                       self->LiveEnd();
                                       return;
                                     }
                                     if (!self->live_->ended) self->LiveWatchPeer();
                                   });
}

void Connection::LiveEnd() {
  if (!live_ || live_->ended) return;
  live_->ended = true;
  live_->listener.reset();
  live_->keepalive.cancel();
  beast::error_code ec;
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_both, ec);
  stream_.close();
}

}  // namespace web
