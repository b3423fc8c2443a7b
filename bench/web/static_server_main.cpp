// Serves a folder as wwwroot with web::HttpServer, for the static file
// benchmark. Usage: web_static_server ROOT PORT
// Prints "listening PORT" once serving; stops on SIGINT/SIGTERM.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "web/server/http_server.h"

namespace {

class NoPages : public web::SessionApp {
 public:
  web::Response Handle(const web::Request&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: web_static_server ROOT PORT\n";
    return 2;
  }
  web::ServerOptions opts;
  opts.address = "127.0.0.1";
  opts.port = static_cast<std::uint16_t>(std::atoi(argv[2]));
  opts.wwwroot = argv[1];
  opts.log = [](const std::string& line) { std::cerr << line << '\n'; };
  try {
    web::HttpServer server(opts, [] { return std::make_unique<NoPages>(); });
    server.Start();
    server.StopOnSignals();
    std::printf("listening %u\n", server.Port());
    std::fflush(stdout);
    server.Wait();
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
