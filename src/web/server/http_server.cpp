#include "web/server/http_server.h"

#include <fcntl.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "rtl/activity.h"
#include "rtl/unique_fd.h"
#include "web/server/connection.h"
#include "web/server/live_topics.h"
#include "web/server/security_headers.h"
#include "web/server/server_core.h"

namespace web {

namespace net = boost::asio;
using tcp = net::ip::tcp;

struct HttpServer::Impl {
  Impl(ServerOptions o, SessionFactory f)
      : core(o, std::move(f)), ios(MakeContexts(o.io_threads)), io(*ios.front()) {}

  static std::vector<std::unique_ptr<net::io_context>> MakeContexts(int n) {
    if (n <= 0) n = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    std::vector<std::unique_ptr<net::io_context>> v;
    for (int i = 0; i < n; ++i) v.push_back(std::make_unique<net::io_context>(1));
    return v;
  }

  void Accept();
  void Supervise();
  void RefuseWithSpareDescriptor();
  void Shutdown();
  void WaitForWorkers();

  // Declaration order is destruction order reversed: the core (sessions,
  // workers, connection list) outlives the I/O context whose handlers hold
  // connections.
  ServerCore core;
  // One I/O context per I/O thread, each connection living on one of them:
  // no locking between the threads on the hot path. The first one also
  // runs the acceptor and the signal watcher.
  std::vector<std::unique_ptr<net::io_context>> ios;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> work;
  std::size_t next_io = 0;  // round robin; used by the acceptor's handler only
  net::io_context& io;
  tcp::acceptor acceptor{io};
  net::steady_timer accept_retry{io};
  net::steady_timer supervisor{io};
  std::chrono::steady_clock::time_point last_waiting_line{};  // used by Supervise only
  std::optional<net::signal_set> signals;
  std::vector<std::thread> io_threads;
  std::uint16_t port = 0;
  // Kept open to be closed when descriptors run out (acceptor's handler only).
  rtl::UniqueFd spare_fd{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
  bool serving = false;  // Start succeeded; touched by the owning thread only

  std::mutex state_mutex;
  std::condition_variable state_changed;  // with state_mutex
  bool started = false;                   // guarded by state_mutex
  bool stop_requested = false;            // guarded by state_mutex
  bool shutting_down = false;             // guarded by state_mutex
  bool finished = false;                  // guarded by state_mutex
};

// Out of descriptors, a waiting client would otherwise see nothing (or be
// accepted and failed repeatedly): the descriptor kept in reserve is freed
// for a moment to accept it, answer 503 and close it.
void HttpServer::Impl::RefuseWithSpareDescriptor() {
  static const std::string kBusy =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
      "Cache-Control: no-store\r\nConnection: close\r\nRetry-After: 10\r\n" +
      SecurityHeaderLines() +
      "Content-Length: 62\r\n\r\nServidor sem recursos no momento. Tente de novo em instantes.\n";
  spare_fd.reset();
  int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd >= 0) {
    [[maybe_unused]] auto sent = ::send(fd, kBusy.data(), kBusy.size(), MSG_NOSIGNAL);
    ::close(fd);
  }
  spare_fd = rtl::UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

void HttpServer::Impl::Accept() {
  net::io_context& target = *ios[next_io];
  next_io = (next_io + 1) % ios.size();
  acceptor.async_accept(target, [this](boost::system::error_code ec, tcp::socket socket) {
    if (ec) {
      if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
      const bool no_descriptors = ec.value() == EMFILE || ec.value() == ENFILE;
      if (no_descriptors) RefuseWithSpareDescriptor();
      // Out of descriptors or similar: say so (once a minute) and try again shortly.
      long skipped = 0;
      if (core.descriptor_log.Allow(no_descriptors ? "accept-fd" : "accept:" + ec.message(),
                                    &skipped))
        core.log("Erro ao aceitar conexão: " + ec.message() +
                 (no_descriptors ? " (clientes novos recebem 503)" : "") +
                 (skipped ? " (" + std::to_string(skipped) + " vezes no último minuto)" : ""));
      accept_retry.expires_after(std::chrono::milliseconds(100));
      accept_retry.async_wait([this](boost::system::error_code wait_ec) {
        if (!wait_ec && acceptor.is_open()) Accept();
      });
      return;
    }
    boost::system::error_code opt_ec;
    socket.set_option(tcp::no_delay(true), opt_ec);
    // Programs started by the application never inherit a connection.
    ::fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC);
    std::make_shared<Connection>(std::move(socket), core)->Start();
    Accept();
  });
}

// Twice a second: when every worker has been busy for the saturation delay,
// the pool gets one more thread and the log says requests are waiting (at
// most one line a minute while it lasts); the sessionless answers' pool
// grows the same way, silently, to its second thread.
void HttpServer::Impl::Supervise() {
  supervisor.expires_after(std::chrono::milliseconds(500));
  supervisor.async_wait([this](boost::system::error_code ec) {
    if (ec || core.stopping) return;
    core.probes.GrowIfSaturated(core.options.saturation_delay);
    const auto saturated = core.workers.Saturated();
    if (saturated >= core.options.saturation_delay) {
      const bool grew = core.workers.GrowIfSaturated(core.options.saturation_delay);
      const auto now = std::chrono::steady_clock::now();
      if (now - last_waiting_line >= std::chrono::minutes(1)) {
        last_waiting_line = now;
        std::string oldest;
        std::chrono::steady_clock::duration age{};
        for (const rtl::ActivityInfo& a : rtl::RunningActivities())
          if (a.age >= age) {
            age = a.age;
            oldest = a.label;
          }
        core.log(
            "Pedidos esperando: as " + std::to_string(core.workers.BusyThreads()) +
            " threads de trabalho estão ocupadas há " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(saturated).count()) +
            " s" +
            (oldest.empty()
                 ? std::string()
                 : " (o mais antigo: " + oldest + ", há " +
                       std::to_string(
                           std::chrono::duration_cast<std::chrono::seconds>(age).count()) +
                       " s)") +
            (grew ? "; mais uma thread de trabalho iniciada (" +
                        std::to_string(core.workers.Threads()) + " no total)"
                  : "; o limite de threads de trabalho foi atingido"));
      }
    }
    Supervise();
  });
}

HttpServer::HttpServer(ServerOptions options, SessionFactory factory)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(factory))) {}

HttpServer::~HttpServer() {
  Stop();
  Wait();
}

void HttpServer::Start() {
  Impl& d = *impl_;
  {
    std::lock_guard lock(d.state_mutex);
    if (d.started) throw std::logic_error("HttpServer::Start called twice");
    d.started = true;
  }
  const ServerOptions& o = d.core.options;
  const std::string where = o.address + ":" + std::to_string(o.port);
  boost::system::error_code ec;
  auto address = net::ip::make_address(o.address, ec);
  if (ec) throw std::runtime_error("Endereço de escuta inválido: \"" + o.address + "\"");
  tcp::endpoint endpoint(address, o.port);
  auto fail = [&](const char* what) {
    boost::system::error_code ignored;
    d.acceptor.close(ignored);
    if (ec == net::error::address_in_use)
      throw std::runtime_error("a porta " + std::to_string(o.port) + " já está em uso (" + where +
                               "); feche o outro programa que a usa ou escolha outra porta");
    throw std::runtime_error(std::string("não foi possível ") + what + " " + where + ": " +
                             ec.message());
  };
  d.acceptor.open(endpoint.protocol(), ec);
  if (ec) fail("abrir o socket de");
  // A program started by the application must not keep the port: a hanging
  // one would stop a restarted server from listening.
  ::fcntl(d.acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
  d.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  d.acceptor.bind(endpoint, ec);
  if (ec) fail("escutar em");
  d.acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) fail("escutar em");
  d.port = d.acceptor.local_endpoint().port();

  if (o.wwwroot.empty() || d.core.statics.wwwroot().empty())
    d.core.log("Aviso: a pasta wwwroot \"" + o.wwwroot.string() +
               "\" não existe; arquivos estáticos não serão servidos");
  if (!o.files.empty() && d.core.statics.files().empty())
    d.core.log("Aviso: a pasta files \"" + o.files.string() + "\" não existe");

  LiveTopics::Shared().SetLimits({o.max_live_streams, o.max_live_streams_per_session});
  d.core.sessions.StartReaper();
  for (auto& io : d.ios) d.work.push_back(net::make_work_guard(*io));
  d.Accept();
  d.Supervise();
  for (auto& io : d.ios) d.io_threads.emplace_back([&io = *io] { io.run(); });
  d.serving = true;
  d.core.log(
      "Servidor HTTP iniciado em http://" + o.address + ":" + std::to_string(d.port) + "/ (" +
      std::to_string(d.ios.size()) + " threads de E/S, " + std::to_string(o.workers) +
      " threads de trabalho, sessões expiram após " +
      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(o.session_timeout).count()) +
      " s sem uso)");
}

std::uint16_t HttpServer::Port() const {
  return impl_->port;
}

void HttpServer::StopOnSignals() {
  Impl& d = *impl_;
  {
    std::lock_guard lock(d.state_mutex);
    if (d.stop_requested || d.signals) return;
    // Installed here, before returning, so that a signal arriving right
    // after this call already stops the server.
    d.signals.emplace(d.io, SIGINT, SIGTERM);
  }
  d.signals->async_wait([this, &d](boost::system::error_code ec, int signal) {
    if (ec) return;
    d.core.log(std::string("Sinal ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
               " recebido; parando");
    Stop();
  });
}

void HttpServer::Stop() {
  Impl& d = *impl_;
  {
    std::lock_guard lock(d.state_mutex);
    if (d.stop_requested) return;
    d.stop_requested = true;
  }
  d.core.stopping = true;
  net::post(d.io, [&d] {
    boost::system::error_code ec;
    d.acceptor.close(ec);
    d.accept_retry.cancel();
    d.supervisor.cancel();
    if (d.signals) d.signals->cancel(ec);
    d.core.CloseAllConnections();
  });
  d.state_changed.notify_all();
}

void HttpServer::Wait() {
  Impl& d = *impl_;
  {
    std::unique_lock lock(d.state_mutex);
    d.state_changed.wait(lock, [&] { return d.stop_requested; });
    if (d.shutting_down) {
      d.state_changed.wait(lock, [&] { return d.finished; });
      return;
    }
    d.shutting_down = true;
  }
  d.Shutdown();
  {
    std::lock_guard lock(d.state_mutex);
    d.finished = true;
  }
  d.state_changed.notify_all();
}

void HttpServer::Impl::Shutdown() {
  // Requests under way finish; queued ones are not started any more than
  // their session allows (see SessionManager::Serve); no new work is taken.
  WaitForWorkers();
  const std::size_t sessions = core.sessions.Count();
  core.sessions.EndAll();
  // Let the I/O threads finish the closing connections, then stop them.
  work.clear();
  for (int i = 0; i < 300 && core.ConnectionCount() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (auto& context : ios) context->stop();
  for (auto& t : io_threads)
    if (t.joinable()) t.join();
  io_threads.clear();
  if (serving)
    core.log("Servidor HTTP parado (" + std::to_string(sessions) + " sessões encerradas)");
}

// Joins the workers within the stop deadline: half of it for the requests
// under way, then their work is cancelled and they get the other half. Past
// it, what still runs is logged, the idle sessions end and the process exits.
void HttpServer::Impl::WaitForWorkers() {
  std::mutex mutex;
  std::condition_variable joined_cv;
  bool joined = false;  // guarded by mutex
  std::thread joiner([&] {
    core.probes.CloseAndJoin();
    core.workers.CloseAndJoin();
    std::lock_guard lock(mutex);
    joined = true;
    joined_cv.notify_all();
  });
  const auto half = core.options.stop_deadline / 2;
  std::unique_lock lock(mutex);
  if (!joined_cv.wait_for(lock, half, [&] { return joined; })) {
    lock.unlock();
    if (core.options.cancel_work) {
      try {
        for (const std::string& line : core.options.cancel_work())
          core.log("Parada: operação cancelada: " + line);
      } catch (const std::exception& e) {
        core.log(std::string("Parada: falha ao cancelar o trabalho em andamento: ") + e.what());
      }
    }
    lock.lock();
    if (!joined_cv.wait_for(lock, core.options.stop_deadline - half, [&] { return joined; })) {
      lock.unlock();
      for (const rtl::ActivityInfo& a : rtl::RunningActivities())
        core.log("Parada: pedido abandonado: " + a.label + " (em andamento há " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(a.age).count()) +
                 " s)");
      const std::size_t stuck = core.sessions.EndIdle();
      core.log("Servidor encerrado sem esperar " + std::to_string(stuck) +
               " sessões presas (prazo de parada de " +
               std::to_string(
                   std::chrono::duration_cast<std::chrono::seconds>(core.options.stop_deadline)
                       .count()) +
               " s esgotado)");
      std::_Exit(1);
    }
  }
  lock.unlock();
  joiner.join();
}

std::size_t HttpServer::SessionCount() const {
  return impl_->core.sessions.Count();
}

}  // namespace web
