#include "web/server/connection.h"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "rtl/host_name.h"
#include "rtl/strings.h"
#include "web/common/error_pages.h"
#include "web/server/http_util.h"
#include "web/server/live_stream.h"
#include "web/server/mime_types.h"
#include "web/server/pending_answer.h"
#include "web/server/server_core.h"
#include "web/server/session_files.h"
#include "web/server/sessionless.h"

namespace web {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;

namespace {

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr std::size_t kDrainLimit = 1024 * 1024;
// Static files up to this size are read at once and sent in one write;
// larger ones stream through Beast's file body.
constexpr std::uintmax_t kInMemoryFileLimit = 512 * 1024;
// Largest file buffer a connection keeps between requests.
constexpr std::size_t kKeptFileBuffer = 64 * 1024;

// Room for the request line and the header fields together.
std::size_t HeaderLimit(const ServerOptions& o) {
  return o.max_uri + o.max_header_bytes + 512;
}

bool IsConnectionEnd(const beast::error_code& ec) {
  return ec == http::error::end_of_stream || ec == http::error::partial_message ||
         ec == net::error::eof || ec == net::error::connection_reset ||
         ec == net::error::operation_aborted || ec == beast::error::timeout ||
         ec == net::error::broken_pipe || ec == net::error::bad_descriptor;
}

std::string_view SV(beast::string_view s) {
  return {s.data(), s.size()};
}

bool ETagMatches(std::string_view header, std::string_view etag) {
  while (!header.empty()) {
    std::size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item.rfind("W/", 0) == 0) item.remove_prefix(2);
    if (item == "*" || item == etag) return true;
  }
  return false;
}

bool SafeHeaderText(std::string_view s) {
  for (char c : s)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

// One Host; at most one Content-Length field; Transfer-Encoding, when sent,
// exactly "chunked" once and without a Content-Length. Anything else could
// be read differently by a proxy in front of us (request smuggling).
bool StrictFraming(const http::request_header<>& req) {
  int hosts = 0, lengths = 0, encodings = 0;
  bool chunked_only = true;
  for (const auto& field : req) {
    switch (field.name()) {
      case http::field::host: ++hosts; break;
      case http::field::content_length: ++lengths; break;
      case http::field::transfer_encoding:
        ++encodings;
        if (!rtl::EqualsNoCaseAscii(SV(field.value()), "chunked")) chunked_only = false;
        break;
      default: break;
    }
  }
  if (hosts > 1 || lengths > 1 || encodings > 1) return false;
  if (encodings == 1 && (!chunked_only || lengths)) return false;
  return true;
}

// Answers a request of `session` on the session's strand, through `answer`
// (a request answered meanwhile on its behalf, stuck inside the database,
// drops what comes later). When the answer asks for a pause
// (Response::resume_after), no worker waits: a timer of the I/O threads
// does, then the rest runs on the strand again. False when the pool no
// longer takes work.
bool ServeInSession(ServerCore& core, std::shared_ptr<SessionManager::Session> session,
                    std::shared_ptr<PendingAnswer> answer, net::any_io_executor io, bool resume) {
  auto& strand = session->strand();
  return core.workers.Post(strand, [&core, session = std::move(session), answer = std::move(answer),
                                    io = std::move(io), resume]() mutable {
    if (core.stopping) {
      answer->Give(SessionManager::Unavailable());
      return;
    }
    const Request& request = answer->request();
    Response response = resume ? core.sessions.Resume(*session, request, answer)
                               : core.sessions.Serve(*session, request, answer);
    if (response.resume_after <= std::chrono::milliseconds::zero()) {
      answer->Give(std::move(response));
      return;
    }
    auto timer = std::make_shared<net::steady_timer>(io, response.resume_after);
    timer->async_wait([&core, timer, session = std::move(session), answer = std::move(answer),
                       io](const beast::error_code&) mutable {
      if (!ServeInSession(core, std::move(session), answer, std::move(io), true))
        answer->Give(SessionManager::Unavailable());
    });
  });
}

}  // namespace

Connection::Connection(net::ip::tcp::socket socket, ServerCore& core)
    : core_(core), stream_(std::move(socket)), buffer_(HeaderLimit(core.options) + 64 * 1024) {}

Connection::~Connection() {
  core_.Unregister(this, address_, placed_);
}

void Connection::Start() {
  address_ = PeerAddress();
  placed_ = core_.Register(this, weak_from_this(), address_);
  if (!placed_) {
    // One address holds its most connections (a flood of slow requests):
    // this one is answered at once and closed, and the others' keep their
    // descriptors.
    long skipped = 0;
    if (core_.refusal_log.Allow("connections", &skipped))
      core_.log("Conexão recusada: o endereço " + address_ + " já tem " +
                std::to_string(core_.options.max_connections_per_address) +
                " conexões abertas (CLINIC_MAX_CONNECTIONS_PER_ADDRESS)" +
                (skipped ? "; " + std::to_string(skipped) + " recusas no último minuto" : ""));
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->SendError(503); });
    return;
  }
  net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->WaitForRequest(); });
}

std::string Connection::PeerAddress() {
  beast::error_code ec;
  auto peer = stream_.socket().remote_endpoint(ec);
  return ec ? std::string() : peer.address().to_string();
}

bool Connection::CheckHost() {
  const auto& hosts = core_.options.hosts;
  if (hosts.empty()) return true;
  const auto& req = parser_->get();
  const auto field = req.find(http::field::host);
  const std::string_view sent = field == req.end() ? std::string_view() : SV(field->value());
  const std::string host = rtl::HostName(sent);
  if (!host.empty() && std::find(hosts.begin(), hosts.end(), host) != hosts.end()) return true;
  long skipped = 0;
  if (core_.refusal_log.Allow("host", &skipped))
    core_.log("Pedido recusado (421): o endereço " + address_ + " pediu o servidor \"" +
              std::string(sent.substr(0, 100)) + "\", que não está em CLINIC_HOSTS" +
              (skipped ? "; " + std::to_string(skipped) + " recusas no último minuto" : ""));
  SendError(421);
  return false;
}

void Connection::Close() {
  net::post(stream_.get_executor(), [self = shared_from_this()] {
    beast::error_code ec;
    self->stream_.socket().shutdown(net::ip::tcp::socket::shutdown_both, ec);
    self->stream_.close();
  });
}

// Between requests: wait for the first byte of the next one. A fresh
// connection gets the header timeout, a kept-alive one the idle timeout.
void Connection::WaitForRequest() {
  if (core_.stopping) {
    CloseGracefully();
    return;
  }
  if (buffer_.size() > 0) {  // pipelined request already here
    ReadHeader();
    return;
  }
  stream_.expires_after(first_request_ ? core_.options.header_timeout : core_.options.idle_timeout);
  stream_.async_read_some(buffer_.prepare(4096),
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                            if (ec) {
                              self->stream_.close();
                              return;
                            }
                            self->buffer_.commit(n);
                            self->ReadHeader();
                          });
}

void Connection::ReadHeader() {
  first_request_ = false;
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(HeaderLimit(core_.options)));
  parser_->body_limit(core_.options.max_body);
  stream_.expires_after(core_.options.header_timeout);
  http::async_read_header(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
}

void Connection::OnReadError(beast::error_code ec) {
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
    // Too long before the end of the header. The parser takes the request
    // line as soon as it is complete: if it never got it, or its target is
    // too long, the URI is at fault (414); otherwise the header fields (431).
    const auto target_size = parser_->get().target().size();
    bool uri = target_size == 0 || target_size > core_.options.max_uri;
    SendError(uri ? 414 : 431);
  } else if (ec == http::error::body_limit) {
    SendTooLarge();
  } else if (IsConnectionEnd(ec)) {
    stream_.close();
  } else if (ec.category() == http::make_error_code(http::error::bad_target).category()) {
    SendError(400);  // malformed request
  } else {
    stream_.close();
  }
}

void Connection::OnHeader(beast::error_code ec) {
  if (ec) {
    OnReadError(ec);
    return;
  }
  const auto& req = parser_->get();
  if (req.target().size() > core_.options.max_uri) {
    SendError(414);
    return;
  }
  std::size_t count = 0, bytes = 0;
  for (const auto& field : req) {
    ++count;
    bytes += field.name_string().size() + field.value().size() + 4;
  }
  if (count > core_.options.max_header_count || bytes > core_.options.max_header_bytes) {
    SendError(431);
    return;
  }
  if (req.version() >= 11 && req.find(http::field::host) == req.end()) {
    SendError(400);
    return;
  }
  if (!StrictFraming(req)) {
    SendError(400);  // and close: where this request ends is in doubt
    return;
  }
  // Before anything of the request is read or served: a Host of another
  // name reaches nothing.
  if (!CheckHost()) return;
  if (parser_->is_done()) {
    Route();
    return;
  }
  if (rtl::EqualsNoCaseAscii(SV(req[http::field::expect]), "100-continue")) {
    stream_.expires_after(core_.options.write_timeout);
    net::async_write(stream_, net::buffer(kContinue.data(), kContinue.size()),
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec) {
                         self->stream_.close();
                         return;
                       }
                       self->ReadBody();
                     });
    return;
  }
  ReadBody();
}

void Connection::ReadBody() {
  stream_.expires_after(core_.options.body_timeout);
  http::async_read(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
}

void Connection::OnBody(beast::error_code ec) {
  if (ec) {
    OnReadError(ec);
    return;
  }
  Route();
}

void Connection::Route() {
  stream_.expires_never();
  RequestMsg req = parser_->release();
  parser_.reset();
  // HTTP/1.0 knows no transfer coding: where such a request ends is in
  // doubt, so it is answered and the connection closed.
  if (req.version() < 11 && req.find(http::field::transfer_encoding) != req.end())
    req.keep_alive(false);
  if (core_.stopping) {
    SendError(503);
    return;
  }
  std::string_view target = SV(req.target());
  if (target.empty() || target.front() != '/') {
    SendError(400);
    return;
  }
  std::size_t q = target.find('?');
  std::string_view raw_path = target.substr(0, q);
  auto path = http_util::PercentDecode(raw_path);
  if (!path) {
    SendError(400);
    return;
  }
  if (IsApplicationPath(*path)) {
    std::string query =
        q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));
    ServeApplication(std::move(req), std::move(*path), std::move(query));
  } else {
    ServeStatic(req, raw_path);
  }
}

void Connection::ServeStatic(const RequestMsg& req, std::string_view raw_path) {
  const unsigned version = req.version();
  const bool keep_alive = req.keep_alive() && !core_.stopping;
  // The application's modal windows show files (the sheets' PDF) in frames
  // of its own pages; no other site may frame them.
  const Framing framing = Framing::kSameOrigin;
  auto status_only = [&](http::status status) {
    auto res = std::make_shared<http::response<http::string_body>>(status, version);
    res->set(http::field::content_type, "text/html; charset=utf-8");
    res->body() = error_pages::HttpError(static_cast<int>(status));
    if (status == http::status::method_not_allowed) res->set(http::field::allow, "GET, HEAD");
    res->prepare_payload();
    Send(res, keep_alive, framing);
  };
  const bool head = req.method() == http::verb::head;
  if (req.method() != http::verb::get && !head) {
    status_only(http::status::method_not_allowed);
    return;
  }
  StaticFile file = core_.statics.Resolve(raw_path);
  if (file.status == 503 && core_.descriptor_log.Allow("static"))
    core_.log("Falta de descritores de arquivo: arquivos estáticos respondidos com 503");
  if (file.status != 200) {
    status_only(static_cast<http::status>(file.status));
    return;
  }
  // A session's own file: only its session sees it, everyone else a 404.
  const bool private_file = SessionFiles::Shared().IsPrivate(file.path);
  if (private_file) {
    std::optional<std::string> sid;
    if (auto cookie = SV(req[http::field::cookie]); !cookie.empty())
      sid = http_util::FindCookie(cookie, SessionManager::kCookieName);
    if (!sid || !SessionFiles::Shared().Owns(*sid, file.path)) {
      status_only(http::status::not_found);
      return;
    }
  }

  const auto modified = std::chrono::floor<std::chrono::seconds>(file.modified);
  const std::string etag = MakeETag(file.size, file.modified);
  const std::string last_modified = http_util::FormatHttpDate(modified);
  const char* cache = private_file      ? "private, no-store"
                      : file.long_cache ? "public, max-age=31536000"
                                        : "no-cache";
  auto common = [&](auto& res) {
    res.set(http::field::etag, etag);
    res.set(http::field::last_modified, last_modified);
    res.set(http::field::cache_control, cache);
  };

  bool not_modified = false;
  auto inm = SV(req[http::field::if_none_match]);
  if (!inm.empty()) {
    not_modified = ETagMatches(inm, etag);
  } else if (auto ims = SV(req[http::field::if_modified_since]); !ims.empty()) {
    if (auto since = http_util::ParseHttpDate(ims)) not_modified = modified <= *since;
  }
  if (not_modified) {
    auto res =
        std::make_shared<http::response<http::empty_body>>(http::status::not_modified, version);
    common(*res);
    Send(res, keep_alive, framing);
    return;
  }

  const std::string content_type(MimeTypeFor(file.path.native()));
  auto send_body = [&](auto res) {
    common(*res);
    res->set(http::field::content_type, content_type);
    res->prepare_payload();
    Send(res, keep_alive, framing);
  };
  if (head) {
    auto res = std::make_shared<http::response<http::empty_body>>(http::status::ok, version);
    common(*res);
    res->set(http::field::content_type, content_type);
    res->content_length(file.size);
    Send(res, keep_alive, framing);
    return;
  }
  if (file.size <= kInMemoryFileLimit) {
    // Small files (nearly all of them: scripts, styles, images) go out in one
    // write together with the header.
    // The connection's buffer is reused from response to response: no
    // allocation and no clearing per request.
    const std::size_t size = static_cast<std::size_t>(file.size);
    if (file_buffer_capacity_ < size) {
      file_buffer_.reset(new char[size]);
      file_buffer_capacity_ = size;
    }
    if (!ReadWhole(file.file.get(), size, file_buffer_.get())) {
      status_only(http::status::not_found);
      return;
    }
    auto res = std::make_shared<http::response<http::span_body<char>>>(
        std::piecewise_construct, std::make_tuple(file_buffer_.get(), size),
        std::make_tuple(http::status::ok, version));
    send_body(res);
    return;
  }
  beast::file posix_file;
  posix_file.native_handle(file.file.release());
  http::file_body::value_type body;
  beast::error_code ec;
  body.reset(std::move(posix_file), ec);
  if (ec) {
    status_only(http::status::not_found);
    return;
  }
  auto res = std::make_shared<http::response<http::file_body>>(
      std::piecewise_construct, std::make_tuple(std::move(body)),
      std::make_tuple(http::status::ok, version));
  send_body(res);
}

void Connection::ServeApplication(RequestMsg&& req, std::string path, std::string query) {
  Request request;
  request.method = std::string(req.method_string());
  request.path = std::move(path);
  request.query = std::move(query);
  for (const auto& field : req) {
    std::string name = rtl::LowerAscii(SV(field.name_string()));
    auto [it, inserted] = request.headers.emplace(name, std::string(field.value()));
    if (!inserted) {
      it->second += name == "cookie" ? "; " : ", ";
      it->second += SV(field.value());
    }
  }
  request.body = std::move(req.body());
  request.client_address = address_;
  const unsigned version = req.version();
  const bool keep_alive = req.keep_alive();
  const bool head = req.method() == http::verb::head;

  auto reply = [self = shared_from_this(), version, keep_alive, head](Response response) {
    auto executor = self->stream_.get_executor();
    net::post(executor,
              [self = std::move(self), response = std::move(response), version, keep_alive,
               head]() mutable { self->SendAppResponse(response, version, keep_alive, head); });
  };

  if (const SessionlessHandler* handler = FindSessionless(core_.options, request.path)) {
    ServerCore& core = core_;
    if (!core_.probes.Post(core_.probes.executor(), [&core, handler, request = std::move(request),
                                                     reply = std::move(reply)]() mutable {
          reply(AnswerSessionless(*handler, request,
                                  [&core](const std::string& line) { core.log(line); }));
        }))
      SendError(503);
    return;
  }

  if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
    // DELETE, PUT, OPTIONS, TRACE, PROPFIND...: the application has none;
    // no session is looked up, kept alive or made for them.
    Response refused = error_pages::HtmlResponse(405, error_pages::HttpError(405));
    refused.headers["Allow"] = "GET, HEAD, POST";
    SendAppResponse(refused, version, keep_alive, head);
    return;
  }

  std::optional<std::string> sid;
  if (auto it = request.headers.find("cookie"); it != request.headers.end())
    sid = http_util::FindCookie(it->second, SessionManager::kCookieName);

  ServerCore& core = core_;
  auto shared_request = std::make_shared<const Request>(std::move(request));
  bool posted;
  std::shared_ptr<PendingAnswer> answer;
  if (sid) {
    auto session = core_.sessions.Find(*sid);  // restarts the session's idle time
    if (!session) {
      SendAppResponse(core_.sessions.Expired(), version, keep_alive, head);
      return;
    }
    if (shared_request->path == kLivePath) {
      // A page's live notices: the stream takes this connection over.
      ServeLive(*shared_request, *sid, version);
      return;
    }
    if (shared_request->path == kHeartbeatPath) {
      // An open page's heartbeat: Find kept the session; nothing else to do.
      Response alive;
      alive.status = 204;
      SendAppResponse(alive, version, keep_alive, head);
      return;
    }
    answer = core_.sessions.Admit(*session, std::move(shared_request), std::move(reply));
    // None: answered already, the session's earlier request being stuck in the database.
    if (!answer) return;
    posted = ServeInSession(core, std::move(session), answer, stream_.get_executor(), false);
  } else if (!SessionManager::IsPageLoad(*shared_request)) {
    // Only a page load makes a session (and its database connection):
    // HEAD, other methods and events without a session make none.
    SendAppResponse(core_.sessions.Expired(), version, keep_alive, head);
    return;
  } else {
    answer = std::make_shared<PendingAnswer>(std::move(shared_request), std::move(reply));
    posted = core_.workers.Post(core_.workers.executor(), [&core, answer] {
      if (core.stopping) {
        answer->Give(SessionManager::Unavailable());
        return;
      }
      answer->Give(core.sessions.CreateAndServe(answer->request(), answer));
    });
  }
  if (!posted) answer->Give(SessionManager::Unavailable());
}

void Connection::SendAppResponse(const Response& response, unsigned version, bool keep_alive,
                                 bool head) {
  int status = response.status;
  if (status < 100 || status > 599) status = 500;
  auto res = std::make_shared<http::response<http::string_body>>();
  res->version(version);
  res->result(static_cast<unsigned>(status));
  res->set(http::field::content_type, response.content_type);
  bool has_cache_control = false;
  for (const auto& [name, value] : response.headers) {
    if (name.empty() || !SafeHeaderText(name) || !SafeHeaderText(value)) {
      core_.log("Cabeçalho de resposta inválido descartado: " +
                rtl::LowerAscii(name.substr(0, 40)));
      continue;
    }
    if (rtl::EqualsNoCaseAscii(name, "cache-control")) has_cache_control = true;
    res->set(name, value);
  }
  if (!has_cache_control) res->set(http::field::cache_control, "no-store");
  res->body() = response.body;
  res->content_length(res->body().size());
  if (head) res->body().clear();
  Send(res, keep_alive && !core_.stopping);
}

void Connection::SendError(int status) {
  unsigned version = 11;
  if (parser_ && parser_->got_some()) version = parser_->get().version() == 10 ? 10 : 11;
  parser_.reset();
  auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status),
                                                                 version);
  res->set(http::field::content_type, "text/html; charset=utf-8");
  res->set(http::field::cache_control, "no-store");
  res->body() = error_pages::HttpError(status);
  res->prepare_payload();
  // After a refused request the rest of the stream cannot be trusted: close.
  Send(res, false);
}

void Connection::SendTooLarge() {
  const auto& req = parser_->get();
  const std::string target(SV(req.target()).substr(0, 200));
  const std::string limit = std::to_string(core_.options.max_body / 1024);
  core_.log("Pedido grande demais recusado (limite de " + limit +
            " KB): " + std::string(SV(req.method_string())) + " " + target + " de " + address_);
  if (!IsEventPath(target.substr(0, target.find('?')))) {
    SendError(413);
    return;
  }
  // The page's event: an alert in the page (iw.js), nothing typed is lost.
  const unsigned version = req.version() == 10 ? 10 : 11;
  parser_.reset();
  auto res =
      std::make_shared<http::response<http::string_body>>(http::status::payload_too_large, version);
  res->set(http::field::content_type, "application/json; charset=utf-8");
  res->set(http::field::cache_control, "no-store");
  res->body() = error_pages::TooLargeEventReply(core_.options.max_body);
  res->prepare_payload();
  Send(res, false);
}

template <class Message>
void Connection::Send(std::shared_ptr<Message> message, bool keep_alive, Framing framing) {
  SetSecurityHeaders(*message, framing);
  message->keep_alive(keep_alive);
  Message& ref = *message;
  pending_ = std::move(message);
  stream_.expires_after(core_.options.write_timeout);
  http::async_write(stream_, ref,
                    [self = shared_from_this(), keep_alive](beast::error_code ec, std::size_t) {
                      self->OnWritten(ec, keep_alive);
                    });
}

void Connection::OnWritten(beast::error_code ec, bool keep_alive) {
  pending_.reset();
  if (file_buffer_capacity_ > kKeptFileBuffer) {  // idle connections keep little memory
    file_buffer_.reset();
    file_buffer_capacity_ = 0;
  }
  if (ec) {
    stream_.close();
    return;
  }
  if (!keep_alive) {
    CloseGracefully();
    return;
  }
  WaitForRequest();
}

// Sends FIN, then reads and drops what the client still sends for a moment
// so that it receives our answer instead of a reset.
void Connection::CloseGracefully() {
  beast::error_code ec;
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
  if (ec) {
    stream_.close();
    return;
  }
  buffer_.clear();
  drained_ = 0;
  stream_.expires_after(std::chrono::seconds(2));
  Drain();
}

void Connection::Drain() {
  stream_.async_read_some(buffer_.prepare(16 * 1024),
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                            self->drained_ += n;
                            self->buffer_.clear();
                            if (ec || self->drained_ > kDrainLimit) {
                              self->stream_.close();
                              return;
                            }
                            self->Drain();
                          });
}

void ServerCore::CloseAllConnections() {
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(connections_mutex);
    for (auto& [ptr, weak] : connections)
      if (auto c = weak.lock()) open.push_back(std::move(c));
  }
  for (auto& c : open) c->Close();
}

}  // namespace web
