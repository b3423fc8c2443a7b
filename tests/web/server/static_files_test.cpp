// Static folders over HTTP: content types, caching, conditional requests,
// and that no path leaves wwwroot or the files folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_app.h"
#include "http_client.h"

namespace webtest {
namespace {

class StaticFilesTest : public ServerTest {
 protected:
  StaticFilesTest() {
    WriteFile(wwwroot_ / "js" / "app.js", "console.log('oi');\n");
    WriteFile(wwwroot_ / "lib" / "jquery" / "jquery.min.js", "/* jquery */");
    WriteFile(wwwroot_ / "pdf" / "consulta-7.pdf", "%PDF-1.4 fake");
    WriteFile(files_ / "relatorios" / "estilo.css", "body{}");
    WriteFile(outside_ / "secret.txt", "SEGREDO");
    // Absolute links: linkdir points out of wwwroot and linkfile out of the files folder, while
    // inside.js stays inside wwwroot.
    std::filesystem::create_directory_symlink(outside_, wwwroot_ / "linkdir");
    std::filesystem::create_symlink(outside_ / "secret.txt", files_ / "linkfile.txt");
    std::filesystem::create_symlink(wwwroot_ / "js" / "app.js", wwwroot_ / "inside.js");
    // Relative targets resolve from the link's own folder, so reldir leaves wwwroot through its
    // parent and relinside.js stays inside.
    std::filesystem::create_directory_symlink("../outside", wwwroot_ / "reldir");
    std::filesystem::create_symlink("js/app.js", wwwroot_ / "relinside.js");
    // The server runs before any test body, so files written later in a test are found when they
    // are requested.
    StartServer();
  }
};

// Text types carry a UTF-8 charset and binary ones do not. A.PNG shows that extensions match
// regardless of case, and an unknown extension falls back to application/octet-stream.
TEST_F(StaticFilesTest, ContentTypes) {
  struct Case {
    const char* name;
    const char* type;
  };
  const Case cases[] = {
      {"a.html", "text/html; charset=utf-8"},
      {"a.js", "text/javascript; charset=utf-8"},
      {"a.css", "text/css; charset=utf-8"},
      {"a.pdf", "application/pdf"},
      {"a.png", "image/png"},
      {"a.jpg", "image/jpeg"},
      {"a.svg", "image/svg+xml"},
      {"a.woff", "font/woff"},
      {"a.woff2", "font/woff2"},
      {"a.ttf", "font/ttf"},
      {"a.eot", "application/vnd.ms-fontobject"},
      {"a.map", "application/json"},
      {"a.json", "application/json"},
      {"a.ico", "image/x-icon"},
      {"a.txt", "text/plain; charset=utf-8"},
      {"A.PNG", "image/png"},
      {"a.bin", "application/octet-stream"},
  };
  for (const Case& c : cases) WriteFile(wwwroot_ / "types" / c.name, "x");
  for (const Case& c : cases) {
    auto r = Request(port(), "GET", std::string("/types/") + c.name);
    EXPECT_EQ(r.status, 200) << c.name;
    EXPECT_EQ(r.Header("content-type"), c.type) << c.name;
    EXPECT_EQ(r.body, "x") << c.name;
  }
}

TEST_F(StaticFilesTest, ServesBothFoldersWithCachingHeaders) {
  struct Case {
    const char* target;
    const char* header;  // "": the body
    const char* value;
  };
  // The /lib tree gets a year of public caching, /js must revalidate on each use, and /files maps
  // to the files folder rather than wwwroot.
  const Case cases[] = {
      {"/js/app.js", "", "console.log('oi');\n"},
      {"/js/app.js", "cache-control", "no-cache"},
      {"/lib/jquery/jquery.min.js", "cache-control", "public, max-age=31536000"},
      {"/files/relatorios/estilo.css", "", "body{}"},
      {"/pdf/consulta-7.pdf", "content-type", "application/pdf"},
      // Links that stay inside the folder are followed, absolute or relative.
      {"/inside.js", "", "console.log('oi');\n"},
      {"/relinside.js", "", "console.log('oi');\n"},
  };
  for (const Case& c : cases) {
    auto r = Request(port(), "GET", c.target);
    EXPECT_EQ(r.status, 200) << c.target;
    // An empty header name selects the body as the compared value.
    EXPECT_EQ(*c.header ? r.Header(c.header) : r.body, c.value) << c.target << " " << c.header;
  }
  auto js = Request(port(), "GET", "/js/app.js");
  EXPECT_FALSE(js.Header("etag").empty());
  EXPECT_FALSE(js.Header("last-modified").empty());

  auto head = Request(port(), "HEAD", "/js/app.js");
  EXPECT_EQ(head.status, 200);
  // 19 is the byte length of the JavaScript file's text, counting its final newline. HEAD reports
  // that length and sends no body.
  EXPECT_EQ(head.Header("content-length"), "19");
  EXPECT_TRUE(head.body.empty());

  EXPECT_EQ(Request(port(), "GET", "/js/none.js").status, 404);
  // A folder path gets 404, not a listing.
  EXPECT_EQ(Request(port(), "GET", "/js/").status, 404);
  EXPECT_EQ(Request(port(), "POST", "/js/app.js").status, 405);
}

TEST_F(StaticFilesTest, LargeFilesStreamWhole) {
  // Small files are sent from memory, large ones stream from disk: both whole.
  for (std::size_t size : {std::size_t{0}, std::size_t{70000}, std::size_t{524288},
                           std::size_t{524289}, std::size_t{3 * 1024 * 1024 + 7}}) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
      content[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
    const std::string name = "big" + std::to_string(size) + ".pdf";
    WriteFile(wwwroot_ / "pdf" / name, content);
    Connection c(port());
    // The GET and HEAD are pipelined in one send. The HEAD answer parses only if the GET body had
    // exactly `size` bytes.
    c.Send("GET /pdf/" + name + " HTTP/1.1\r\nHost: x\r\n\r\nHEAD /pdf/" + name +
           " HTTP/1.1\r\nHost: x\r\n\r\n");
    auto r = c.Read();
    ASSERT_EQ(r.status, 200) << size;
    EXPECT_EQ(r.body.size(), size);
    // Comparing with == keeps a failure from printing megabytes of content.
    EXPECT_TRUE(r.body == content) << size;
    auto head = c.Read(true);  // same connection afterwards
    EXPECT_EQ(head.status, 200) << size;
    EXPECT_EQ(head.Header("content-length"), std::to_string(size));
  }
}

TEST_F(StaticFilesTest, ConditionalRequestsGet304) {
  auto first = Request(port(), "GET", "/js/app.js");
  ASSERT_EQ(first.status, 200);
  // Echoing the server's own validator must give 304 with no body.
  auto by_etag =
      Request(port(), "GET", "/js/app.js", "If-None-Match: " + first.Header("etag") + "\r\n");
  EXPECT_EQ(by_etag.status, 304);
  EXPECT_TRUE(by_etag.body.empty());
  auto by_date = Request(port(), "GET", "/js/app.js",
                         "If-Modified-Since: " + first.Header("last-modified") + "\r\n");
  EXPECT_EQ(by_date.status, 304);
  auto stale = Request(port(), "GET", "/js/app.js", "If-None-Match: \"other\"\r\n");
  EXPECT_EQ(stale.status, 200);
  // A date older than the file means it was modified since, so the whole file is sent.
  auto old_date =
      Request(port(), "GET", "/js/app.js", "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n");
  EXPECT_EQ(old_date.status, 200);
  // Dates beyond the clock's range are ignored: the whole file is sent.
  for (const char* year : {"9479", "1594"}) {
    auto odd = Request(port(), "GET", "/js/app.js",
                       std::string("If-Modified-Since: Sun, 06 Nov ") + year + " 08:49:37 GMT\r\n");
    EXPECT_EQ(odd.status, 200) << year;
  }
}

TEST_F(StaticFilesTest, PathsCannotLeaveTheirFolders) {
  // The list covers plain and percent-encoded dots, slashes and backslashes, NUL bytes, absolute
  // paths, links pointing out and a hidden name. Any of 400, 403 or 404 is accepted.
  const char* targets[] = {
      "/../outside/secret.txt",
      "/js/../../outside/secret.txt",
      "/%2e%2e/outside/secret.txt",
      "/%2E%2E/outside/secret.txt",
      "/js/%2e%2e/%2e%2e/outside/secret.txt",
      "/.%2e/outside/secret.txt",
      "/files/../outside/secret.txt",
      "/files/%2e%2e/outside/secret.txt",
      "/files/..%2foutside%2fsecret.txt",
      "/%2e%2e%2foutside%2fsecret.txt",
      "/..%5coutside%5csecret.txt",
      "/..\\outside\\secret.txt",
      "//etc/passwd",
      "/%2fetc%2fpasswd",
      "/linkdir/secret.txt",
      "/reldir/secret.txt",
      "/files/linkfile.txt",
      "/files/%2e%2e/wwwroot/js/app.js",
      "/%00/etc/passwd",
      "/js/app.js%00.png",
      "/.hidden",
  };
  for (const char* target : targets) {
    auto r = Request(port(), "GET", target);
    EXPECT_TRUE(r.status == 400 || r.status == 403 || r.status == 404)
        << target << " -> " << r.status;
    EXPECT_EQ(r.body.find("SEGREDO"), std::string::npos) << target;
    // A passwd-style line must never appear, whatever status comes back.
    EXPECT_EQ(r.body.find("root:"), std::string::npos) << target;
  }
  // Symbolic links that point out are refused as forbidden.
  EXPECT_EQ(Request(port(), "GET", "/linkdir/secret.txt").status, 403);
  EXPECT_EQ(Request(port(), "GET", "/files/linkfile.txt").status, 403);
  EXPECT_EQ(Request(port(), "GET", "/reldir/secret.txt").status, 403);
  // And the server still serves.
  EXPECT_EQ(Request(port(), "GET", "/js/app.js").status, 200);
}

}  // namespace
}  // namespace webtest
