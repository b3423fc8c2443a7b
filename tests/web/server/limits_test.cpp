// Oversized and malformed requests get their status and the server keeps serving.
#include <gtest/gtest.h>

#include <string>

#include "fake_app.h"
#include "http_client.h"

namespace webtest {
namespace {

// The fixture writes ok.txt and starts the server in its constructor, so every test here begins
// with a running server.
class LimitsTest : public ServerTest {
 protected:
  LimitsTest() {
    WriteFile(wwwroot_ / "ok.txt", "ok");
    StartServer();
  }
  // A fresh request for the static file after each case shows that the refusal did not stop the
  // server.
  void ExpectStillServing(const std::string& what) {
    auto r = Request(port(), "GET", "/ok.txt");
    EXPECT_EQ(r.status, 200) << "after " << what;
    EXPECT_EQ(r.body, "ok") << "after " << what;
  }
};

std::string ManyHeaders(int n) {
  std::string h;
  // For n=101 this yields headers X-H0 through X-H100; with Host that makes 102 fields.
  for (int i = 0; i < n; ++i) h += "X-H" + std::to_string(i) + ": v\r\n";
  return h;
}

TEST_F(LimitsTest, OversizedAndMalformedRequests) {
  // 1024 * 1024 + 1 is 1048577 bytes, one over the 1024 KB limit of 1048576.
  const std::string big_body(1024 * 1024 + 1, 'a');
  std::string chunked_big = "POST /$/ev HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Twenty chunks of 0x10000 (65536) bytes total 1310720, over the limit, with no Content-Length
  // announcing it.
  for (int i = 0; i < 20; ++i) chunked_big += "10000\r\n" + std::string(0x10000, 'b') + "\r\n";
  chunked_big += "0\r\n\r\n";
  struct Case {
    std::string name;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"long uri", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
      {"very long uri", "GET /$/" + std::string(40000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
      {"big header",
       "GET /ok.txt HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(17000, 'h') + "\r\n\r\n", 431},
      {"huge header",
       "GET /ok.txt HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(40000, 'h') + "\r\n\r\n", 431},
      {"many headers", "GET /ok.txt HTTP/1.1\r\nHost: x\r\n" + ManyHeaders(101) + "\r\n", 431},
      {"big body", "POST /$/ev HTTP/1.1\r\nHost: x\r\nContent-Length: 1048577\r\n\r\n" + big_body,
       413},
      {"big body announced",
       "POST /$/ev HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n", 413},
      {"big chunked body", chunked_big, 413},
      {"garbage", "GARBAGE\r\n\r\n", 400},
      {"bad version", "GET /ok.txt HTTP/9\r\nHost: x\r\n\r\n", 400},
      {"bad field", "GET /ok.txt HTTP/1.1\r\nHost x\r\n\r\n", 400},
      {"no host", "GET /ok.txt HTTP/1.1\r\n\r\n", 400},
      {"bad content length", "POST /$/ev HTTP/1.1\r\nHost: x\r\nContent-Length: abc\r\n\r\n", 400},
      {"bad chunk", "POST /$/ev HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       400},
      {"bad escape", "GET /a%zz HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"absolute form", "GET http://x/ok.txt HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      // Framing a proxy could read otherwise.
      {"two hosts", "GET /ok.txt HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", 400},
      {"two hosts, page", "GET / HTTP/1.1\r\nHost: x\r\nHost: x\r\n\r\n", 400},
      {"same length twice",
       "POST /$/ev HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc", 400},
      {"conflicting lengths",
       "POST /$/ev HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde",
       400},
      {"xchunked with length",
       "POST /$/ev HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\nContent-Length: "
       "3\r\n\r\nabc",
       400},
      {"chunked with length",
       "POST /$/ev HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: "
       "3\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
       400},
      {"gzip then chunked",
       "POST /$/ev HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 400},
      {"two encodings fields",
       "POST /$/ev HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: "
       "chunked\r\n\r\n0\r\n\r\n",
       400},
      {"identity", "POST /$/ev HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: identity\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    // Each case gets its own connection because the expected answer closes it, as the Connection:
    // close check requires.
    Connection conn(port());
    conn.Send(c.request);
    auto r = conn.Read();
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.Header("connection"), "close") << c.name;
    ExpectStillServing(c.name);
  }
  // created counts only factory calls that succeeded, so 0 shows that none of the refused requests
  // made a session.
  EXPECT_EQ(stats_.created, 0);  // no refused request reached the application
}

// A page's event over the limit: 413 with an alert the page shows (nothing
// typed is lost), one line in the operator's log, and the server goes on.
TEST_F(LimitsTest, AnEventOverTheLimitGetsAnAlertAndOneLogLine) {
  const std::string big_body(1024 * 1024 + 1, 'a');
  Connection conn(port());
  // The announced 1048577 bytes are one more than the limit, and the whole body is sent after the
  // header.
  conn.Send("POST /$/async HTTP/1.1\r\nHost: x\r\nContent-Length: 1048577\r\n\r\n" + big_body);
  auto r = conn.Read();
  EXPECT_EQ(r.status, 413);
  EXPECT_EQ(r.Header("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(r.body,
            "{\"updates\":[],\"alert\":\"O que foi digitado é grande demais para enviar (o limite "
            "é 1024 KB). Nada foi gravado e tudo continua na tela: encurte o texto e tente de "
            "novo.\"}");
  ExpectStillServing("an event over the limit");
  // The count must be exactly 1, so the refusal is logged once, not once per piece of the body
  // read.
  EXPECT_EQ(LinesWith("Pedido grande demais recusado (limite de 1024 KB): POST /$/async"), 1);
}

TEST_F(LimitsTest, BodyAtTheLimitIsAccepted) {
  // Exactly 1048576 bytes, which sits on the limit rather than over it.
  const std::string body(1024 * 1024, 'a');
  Browser b(port());
  ASSERT_EQ(b.Get("/").status, 200);
  auto r = b.Post("/$/ev", body);
  EXPECT_EQ(r.status, 200);
  // count=2 because the Get above was this session's first request. The size equals the echo
  // prefix plus the whole body, so nothing was cut off.
  EXPECT_EQ(
      r.body.size(),
      std::string("session=1 count=2 method=POST path=/$/ev query= body=").size() + body.size());
}

TEST_F(LimitsTest, ExpectContinueIsAnswered) {
  Browser b(port());
  ASSERT_EQ(b.Get("/").status, 200);
  Connection c(port());
  c.Send("POST /$/ev HTTP/1.1\r\nHost: x\r\nCookie: " + b.cookie() +
         "\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
  // The client waits for "100 Continue" before sending the body.
  c.Send("12345");
  // Read skips any interim 100 answer and returns the final 200.
  auto r = c.Read();
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("body=12345"), std::string::npos);
  // Too big: refused at once, without reading the body.
  Connection big(port());
  // 2000000 is over 1048576 and no body follows, so the 413 must come from the announced length
  // alone.
  big.Send(
      "POST /$/ev HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2000000\r\n\r\n");
  EXPECT_EQ(big.Read().status, 413);
}

}  // namespace
}  // namespace webtest
