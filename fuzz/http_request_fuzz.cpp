// Fuzz target: one HTTP request as a client sends it, through what the
// server does with it before the application sees it: Beast's request parser
// with the server's limits, the URI and header-field limits, the path split
// and decoding, the static-file mapping, the header merge and the session
// cookie lookup, and the If-Modified-Since date.
//
// Properties checked beyond "no crash": a static file answered 200 always
// lies inside its folder, and the parser never takes a body over the limit.
// Run by libFuzzer on one thread.
#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "rtl/strings.h"
#include "web/app_handler.h"
#include "web/server/http_server.h"
#include "web/server/http_util.h"
#include "web/server/static_files.h"

namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;

// A wwwroot and a files folder, with a file beside them that must never be served.
struct Folders {
  fs::path base;
  web::StaticFiles statics;
  static fs::path Make() {
    fs::path b = fs::temp_directory_path() / ("http-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(b / "wwwroot" / "lib");
    fs::create_directories(b / "files" / "relatorios");
    std::ofstream(b / "wwwroot" / "ok.txt") << "ok";
    std::ofstream(b / "wwwroot" / "lib" / "a.js") << "a";
    std::ofstream(b / "files" / "relatorios" / "r.rtm") << "r";
    std::ofstream(b / "secret.txt") << "secret";
    std::error_code ec;
    fs::create_symlink(b / "secret.txt", b / "wwwroot" / "link.txt", ec);
    return b;
  }
  Folders() : base(Make()), statics(base / "wwwroot", base / "files") {}
  ~Folders() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
};

// Whether the opened file really is beneath `root` (read back from the descriptor).
bool Inside(int fd, const fs::path& root) {
  std::error_code ec;
  fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  if (ec) return false;
  auto rel = real.lexically_relative(fs::canonical(root));
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folders folders;
  static const web::ServerOptions options;

  http::request_parser<http::string_body> parser;
  parser.header_limit(static_cast<std::uint32_t>(options.max_uri + options.max_header_bytes + 512));
  parser.body_limit(options.max_body);
  parser.eager(true);
  boost::beast::error_code ec;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty() && !parser.is_done()) {
    std::size_t used = parser.put(boost::asio::buffer(input.data(), input.size()), ec);
    if (ec == http::error::need_more) {
      ec = {};
      break;
    }
    if (ec) return 0;
    if (used == 0) break;
    input.remove_prefix(used);
  }
  if (!parser.is_header_done()) return 0;
  if (!parser.is_done()) {
    parser.put_eof(ec);
    if (ec || !parser.is_done()) return 0;
  }
  auto req = parser.release();
  if (req.body().size() > options.max_body) std::abort();

  std::string_view target(req.target().data(), req.target().size());
  if (target.size() > options.max_uri) return 0;
  std::size_t count = 0, bytes = 0;
  for (const auto& field : req) {
    ++count;
    bytes += field.name_string().size() + field.value().size() + 4;
  }
  if (count > options.max_header_count || bytes > options.max_header_bytes) return 0;
  if (target.empty() || target.front() != '/') return 0;

  std::size_t q = target.find('?');
  std::string_view raw_path = target.substr(0, q);
  auto path = web::http_util::PercentDecode(raw_path);
  if (!path) return 0;
  if (path->find('\0') != std::string::npos) std::abort();

  if (!web::IsApplicationPath(*path)) {
    web::StaticFile file = folders.statics.Resolve(raw_path);
    if (file.status == 200) {
      bool files = path->rfind("/files/", 0) == 0;
      if (!Inside(file.file.get(), folders.base / (files ? "files" : "wwwroot"))) std::abort();
    }
    auto since = req.find(http::field::if_modified_since);
    if (since != req.end())
      (void)web::http_util::ParseHttpDate(
          std::string_view(since->value().data(), since->value().size()));
    return 0;
  }
  std::string cookies;
  for (const auto& field : req)
    if (rtl::EqualsNoCaseAscii(
            std::string_view(field.name_string().data(), field.name_string().size()), "cookie")) {
      if (!cookies.empty()) cookies += "; ";
      cookies += std::string_view(field.value().data(), field.value().size());
    }
  (void)web::http_util::FindCookie(cookies, "SID");
  return 0;
}
