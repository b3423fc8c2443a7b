// What the server takes from a client it does not know: a Host that is not
// one of its names (421, no session touched), a method the application has
// not (405 with Allow), an HTTP/1.0 request with a transfer coding (answered,
// then closed), more open connections from one address than its cap (503,
// others still served); and what every answer carries (the security headers,
// the session cookie's attributes).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_app.h"
#include "http_client.h"

namespace webtest {
namespace {

using namespace std::chrono_literals;

// One request on a fresh connection; `host_line` is the whole Host line
// ("Host: x\r\n") or empty for none.
HttpResponse Ask(std::uint16_t port, const std::string& method, const std::string& target,
                 const std::string& host_line, const std::string& extra = "",
                 const std::string& version = "HTTP/1.1") {
  Connection c(port);
  c.Send(method + " " + target + " " + version + "\r\n" + host_line + extra +
         (method == "POST" ? "Content-Length: 0\r\n" : "") + "\r\n");
  return c.Read(method == "HEAD");
}

class StrangersTest : public ServerTest {
 protected:
  StrangersTest() {
    WriteFile(wwwroot_ / "ok.txt", "ok");
    WriteFile(wwwroot_ / "pdf" / "folha.pdf", "%PDF-1.4 folha");
    options_.hosts = {"localhost", "127.0.0.1", "[::1]", "agenda.clinica"};
  }
};

TEST_F(StrangersTest, OnlyTheServersOwnHostNamesAreServed) {
  StartServer();
  const std::string port_text = std::to_string(port());
  struct Case {
    std::string host_line;
    int page, file;  // status of "/" and of a static file
  };
  const Case cases[] = {
      {"Host: localhost\r\n", 200, 200},
      {"Host: localhost:" + port_text + "\r\n", 200, 200},
      {"Host: LocalHost:" + port_text + "\r\n", 200, 200},
      {"Host: 127.0.0.1:" + port_text + "\r\n", 200, 200},
      {"Host: [::1]:" + port_text + "\r\n", 200, 200},
      {"Host: agenda.clinica.\r\n", 200, 200},
      // DNS rebinding: another site's name pointed at this machine.
      {"Host: evil.test:" + port_text + "\r\n", 421, 421},
      {"Host: evil.test\r\n", 421, 421},
      {"Host: 127.0.0.1.evil.test\r\n", 421, 421},
      {"Host: localhost.evil.test:" + port_text + "\r\n", 421, 421},
      {"Host: agenda.clinica.evil.test\r\n", 421, 421},
      {"Host: 127.0.0.2\r\n", 421, 421},
      {"Host: [::1]evil\r\n", 421, 421},
      {"Host: localhost@evil.test\r\n", 421, 421},
      {"Host: localhost:80evil\r\n", 421, 421},
      {"Host: local[host\r\n", 421, 421},
      {"Host: \r\n", 421, 421},
  };
  int pages = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host_line);
    HttpResponse page = Ask(port(), "GET", "/", c.host_line);
    EXPECT_EQ(page.status, c.page);
    if (c.page == 200) ++pages;
    EXPECT_EQ(Ask(port(), "GET", "/ok.txt", c.host_line).status, c.file);
    EXPECT_EQ(Ask(port(), "POST", "/$/ev", c.host_line).status, c.page);
    if (c.page == 421) {
      EXPECT_TRUE(page.Header("set-cookie").empty());
    }
  }
  // HTTP/1.0 without any Host.
  EXPECT_EQ(Ask(port(), "GET", "/", "", "", "HTTP/1.0").status, 421);
  EXPECT_EQ(stats_.created, pages);  // no session for a stranger

  // A stranger carrying a live session's cookie touches it not: the
  // session's next request is its second.
  Browser browser(port());
  ASSERT_EQ(browser.Get("/").status, 200);
  EXPECT_EQ(
      Ask(port(), "POST", "/$/ev", "Host: evil.test\r\n", "Cookie: " + browser.cookie() + "\r\n")
          .status,
      421);
  EXPECT_EQ(browser.Get("/$/x").body.rfind("session=" + std::to_string(pages + 1) + " count=2 ", 0),
            0u);
  // One line in the log, however many were refused (once a minute).
  EXPECT_EQ(LinesWith("pediu o servidor \"evil.test:" + port_text + "\""), 1);
  EXPECT_EQ(LinesWith("não está em CLINIC_HOSTS"), 1);
}

TEST_F(StrangersTest, EveryAnswerCarriesTheSecurityHeaders) {
  options_.max_body = 1000;
  StartServer();
  Browser browser(port());
  HttpResponse page = browser.Get("/");
  ASSERT_EQ(page.status, 200);
  const std::string cookie = "Cookie: " + browser.cookie() + "\r\n";
  const std::string host = "Host: localhost\r\n";
  struct Case {
    const char* what;
    HttpResponse answer;
    bool framable;  // a static file, which our own pages may show in a frame
  };
  std::vector<Case> cases = {
      {"page", page, false},
      {"event", Ask(port(), "POST", "/$/ev", host, cookie), false},
      {"expired session", Ask(port(), "POST", "/$/ev", host), false},
      {"static file", Ask(port(), "GET", "/ok.txt", host), true},
      {"static HEAD", Ask(port(), "HEAD", "/ok.txt", host), true},
      {"not modified", Ask(port(), "GET", "/ok.txt", host, "If-None-Match: *\r\n"), true},
      {"missing file", Ask(port(), "GET", "/nada.txt", host), true},
      {"method on a file", Ask(port(), "PUT", "/ok.txt", host), true},
      {"method on a page", Ask(port(), "DELETE", "/", host), false},
      {"unknown host", Ask(port(), "GET", "/", "Host: evil.test\r\n"), false},
      {"malformed", Ask(port(), "GET", "/a%zz", host), false},
      {"too large", Ask(port(), "GET", "/ok.txt", host, "Content-Length: 5000\r\n"), false},
      {"sheet", Ask(port(), "GET", "/pdf/folha.pdf", host), true},
  };
  // The live notices' stream, written by hand.
  ASSERT_EQ(browser.Get("/$/grant?x").status, 200);
  {
    Connection live(port());
    live.Send("GET /$/avisos?topico=x&desde=0 HTTP/1.1\r\n" + host + cookie + "\r\n");
    cases.push_back({"live stream", live.Read(true), false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.answer.status, 0);
    EXPECT_EQ(
        c.answer.Header("content-security-policy"),
        c.framable
            ? "frame-ancestors 'self'"
            : "frame-ancestors 'none'; base-uri 'self'; form-action 'self'; object-src 'none'");
    EXPECT_EQ(c.answer.Header("x-frame-options"), c.framable ? "SAMEORIGIN" : "DENY");
    EXPECT_EQ(c.answer.Header("x-content-type-options"), "nosniff");
    EXPECT_EQ(c.answer.Header("referrer-policy"), "same-origin");
    EXPECT_EQ(c.answer.headers.count("content-security-policy"), 1u);
  }
}

TEST_F(StrangersTest, SessionCookiesAreHttpOnlyStrictAndSecureBehindHttps) {
  for (bool https : {false, true}) {
    SCOPED_TRACE(https ? "CLINIC_HTTPS=1" : "plain HTTP");
    options_.secure_cookies = https;
    StartServer();
    Browser browser(port());
    const std::string made = browser.Get("/").Header("set-cookie");
    EXPECT_EQ(made, "SID=" + browser.cookie().substr(4) + "; Path=/; HttpOnly; SameSite=Strict" +
                        (https ? "; Secure" : ""));
    Browser stale(port());
    stale.set_cookie("SID=0123456789abcdef0123456789abcdef");
    EXPECT_EQ(stale.Get("/$/x").Header("set-cookie"),
              std::string("SID=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict") +
                  (https ? "; Secure" : ""));
    StopServer();
  }
}

TEST_F(StrangersTest, MethodsTheApplicationHasNotGet405WithoutASession) {
  StartServer();
  Browser browser(port());
  ASSERT_EQ(browser.Get("/").status, 200);
  const std::string cookie = "Cookie: " + browser.cookie() + "\r\n";
  const std::string host = "Host: localhost\r\n";
  for (const char* method : {"DELETE", "PUT", "PATCH", "OPTIONS", "TRACE", "PROPFIND", "MKCOL"}) {
    for (const char* target : {"/", "/$/submit", "/$/async"}) {
      for (const std::string& jar : {std::string(), cookie}) {
        SCOPED_TRACE(std::string(method) + " " + target + (jar.empty() ? "" : " with cookie"));
        HttpResponse r = Ask(port(), method, target, host, jar);
        EXPECT_EQ(r.status, 405);
        EXPECT_EQ(r.Header("allow"), "GET, HEAD, POST");
        EXPECT_TRUE(r.Header("set-cookie").empty());
        EXPECT_TRUE(r.Header("x-session-expired").empty());
        EXPECT_EQ(r.body.find("session="), std::string::npos);
      }
    }
  }
  EXPECT_EQ(stats_.created, 1);
  // The session's next request is its second.
  EXPECT_EQ(browser.Get("/$/x").body.rfind("session=1 count=2 ", 0), 0u);
}

TEST_F(StrangersTest, AnHttp10RequestWithATransferCodingIsAnsweredThenClosed) {
  StartServer();
  const std::string chunked_post =
      "POST /$/ev HTTP/1.0\r\nHost: localhost\r\nConnection: keep-alive\r\n"
      "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n";
  Connection c(port());
  c.Send(chunked_post);
  EXPECT_NE(c.Read().status, 0);
  EXPECT_TRUE(c.WaitClosed(2s));

  // Without a transfer coding, an HTTP/1.0 keep-alive connection stays.
  Connection kept(port());
  kept.Send("GET /ok.txt HTTP/1.0\r\nHost: localhost\r\nConnection: keep-alive\r\n\r\n");
  EXPECT_EQ(kept.Read().status, 200);
  EXPECT_FALSE(kept.WaitClosed(500ms));
}

TEST_F(StrangersTest, OneAddressCannotHoldMoreThanItsConnections) {
  options_.max_connections_per_address = 4;
  options_.io_threads = 1;
  StartServer();
  // 127.0.0.1 floods: slow bodies that never end.
  std::vector<std::unique_ptr<Connection>> flood;
  for (int i = 0; i < 4; ++i) {
    flood.push_back(std::make_unique<Connection>(port()));
    flood.back()->Send(
        "POST /$/ev HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100000\r\n\r\nab");
  }
  std::this_thread::sleep_for(200ms);
  // Its next connections are refused at once and closed.
  for (int i = 0; i < 3; ++i) {
    Connection more(port());
    more.Send("GET /ok.txt HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_EQ(more.Read(false, 5s).status, 503);
    EXPECT_TRUE(more.WaitClosed(3s));
  }
  // Another address is served meanwhile, page and file.
  for (int i = 0; i < 5; ++i) {
    Connection other(port(), "127.0.0.2");
    other.Send("GET /ok.txt HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_EQ(other.Read(false, 5s).status, 200);
  }
  Connection other_page(port(), "127.0.0.3");
  other_page.Send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_EQ(other_page.Read(false, 5s).status, 200);
  // One flood connection ends: the address gets its place back.
  flood.pop_back();
  bool served = false;
  for (int i = 0; i < 50 && !served; ++i) {
    std::this_thread::sleep_for(50ms);
    Connection again(port());
    again.Send("GET /ok.txt HTTP/1.1\r\nHost: localhost\r\n\r\n");
    served = again.Read(false, 5s).status == 200;
  }
  EXPECT_TRUE(served);
  EXPECT_EQ(LinesWith("Conexão recusada: o endereço 127.0.0.1 já tem 4 conexões abertas"), 1);
}

}  // namespace
}  // namespace webtest
