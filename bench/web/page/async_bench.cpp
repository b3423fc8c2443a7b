// Round trip of an asynchronous event whose handler does nothing: the real
// HTTP server on 127.0.0.1, one keep-alive connection, the session cookie,
// POST /$/async and the JSON reply read in full.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "rtl/unique_fd.h"
#include "web/page/iw.h"
#include "web/server/http_server.h"

namespace {

// The main form served to the benchmark session. It has a button whose async click handler is
// empty and an edit whose value the posted body sets.
class Tfempty : public web::TIWAppForm {
 public:
  explicit Tfempty(web::TIWApplication* app) : TIWAppForm(app) {
    btnvazio = new web::TIWButton(this, "btnvazio");
    btnvazio->OnAsyncClick = [](web::TObject*, web::TStringList*) {};
    edtexto = new web::TIWEdit(this, "edtexto");
  }
  web::TIWButton* btnvazio;
  web::TIWEdit* edtexto;
};

// One keep-alive connection; reads responses with Content-Length.
class Client {
 public:
  // Connects to the server on loopback. It throws if the socket cannot be created or the
  // connection fails. TCP_NODELAY sends each small request at once instead of holding it back for
  // Nagle coalescing.
  explicit Client(int port) {
    fd_.reset(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!fd_.valid() ||
        ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
      throw std::runtime_error("cannot connect to the server");
    }
    int one = 1;
    ::setsockopt(fd_.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  }
  // The client owns the socket through fd_, so copies are forbidden.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends a request and returns the whole response (head and body).
  std::string Exchange(const std::string& request) {
    // Loops because send may take only part of the request. MSG_NOSIGNAL turns a closed peer into
    // an error instead of SIGPIPE.
    std::size_t sent = 0;
    while (sent < request.size()) {
      ssize_t n = ::send(fd_.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send failed");
      sent += static_cast<std::size_t>(n);
    }
    // buffer_ may still hold bytes from an earlier exchange, so the head is searched there before
    // reading more.
    std::size_t head_end;
    while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) Fill();
    std::size_t length = 0;
    // Both capitalisations are tried, and the header counts only if it lies inside the head. With
    // no header the body length is taken as 0.
    std::size_t cl = buffer_.find("Content-Length: ");
    if (cl == std::string::npos) cl = buffer_.find("content-length: ");
    if (cl != std::string::npos && cl < head_end) length = std::stoul(buffer_.substr(cl + 16));
    while (buffer_.size() < head_end + 4 + length) Fill();
    std::string response = buffer_.substr(0, head_end + 4 + length);
    // Only this response's bytes are consumed, and anything after them stays for the next
    // Exchange.
    buffer_.erase(0, head_end + 4 + length);
    return response;
  }

 private:
  // Blocks in recv until at least one byte arrives. It throws when the peer closes or recv fails.
  void Fill() {
    char chunk[65536];
    ssize_t n = ::recv(fd_.get(), chunk, sizeof(chunk), 0);
    if (n <= 0) throw std::runtime_error("connection closed");
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
  rtl::UniqueFd fd_;
  std::string buffer_;
};

// Returns the text after the first a, up to the next b. For example, "Set-Cookie: SID=x; Path"
// with "Set-Cookie: " and ";" gives "SID=x". If b is absent, the rest of the text is returned.
std::string Between(const std::string& text, const std::string& a, const std::string& b) {
  auto i = text.find(a);
  if (i == std::string::npos) throw std::runtime_error("missing " + a);
  i += a.size();
  return text.substr(i, text.find(b, i) - i);
}

}  // namespace

int main() {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "web_page_async_bench";
  std::filesystem::create_directories(dir / "Templates");
  web::SetApplicationPath(dir.string());  // no template: default layout
  web::SetServerControllerClass<web::TIWServerControllerBase>();
  web::SetAsMainForm<Tfempty>();

  web::ServerOptions options;
  // Port 0 lets the server pick a free port, which is read back with Port().
  options.port = 0;
  options.wwwroot = dir;
  options.files = dir;
  options.workers = 2;
  web::HttpServer server(options, web::MakeSessionFactory());
  server.Start();

  Client client(server.Port());
  // The first GET opens the session. The cookie, page serial and token are scraped from this reply
  // for every later POST.
  std::string page = client.Exchange("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::string cookie = Between(page, "Set-Cookie: ", ";");
  std::string serial = Between(page, "name=\"IW_PAGE\" value=\"", "\"");
  std::string token = Between(page, "name=\"IW_TOKEN\" value=\"", "\"");
  std::string body =
      "IW_PAGE=" + serial + "&IW_TOKEN=" + token + "&IW_EVENT=BTNVAZIO.DoOnAsyncClick&EDTEXTO=abc";
  std::string request = "POST /$/async HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie +
                        "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body;
  // Checks that the event is accepted before anything is timed, and exits with 2 otherwise.
  std::string first = client.Exchange(request);
  if (first.find("200") == std::string::npos || first.find("\"updates\"") == std::string::npos) {
    std::fprintf(stderr, "unexpected reply:\n%s\n", first.c_str());
    return 2;
  }
  std::vector<double> samples;
  // 3000 round trips on the same connection. The first 200 are discarded as warm-up, leaving 2800
  // samples in microseconds.
  for (int i = 0; i < 3000; ++i) {
    auto t0 = webpagebench::Clock::now();
    client.Exchange(request);
    auto t1 = webpagebench::Clock::now();
    if (i >= 200) samples.push_back(webpagebench::Micros(t1 - t0));
  }
  int rc =
      webpagebench::Report("async event round trip (empty handler, keep-alive)", samples, 1000.0);
  // Stops and joins the server before the working directory is removed.
  server.Stop();
  server.Wait();
  std::filesystem::remove_all(dir);
  return rc;
}
