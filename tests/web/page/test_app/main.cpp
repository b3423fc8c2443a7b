// The page framework's test server: the test pages of test_pages.h served on
// 127.0.0.1 at a free port, which it prints as "LISTENING <port>" on standard
// output. Stops on SIGINT/SIGTERM. Used by tests/browser/framework.test.js
// and by the asynchronous round-trip benchmark.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "test_pages.h"
#include "web/page/iw.h"
#include "web/server/http_server.h"

int main() {
  web::SetServerControllerClass<webpagetest::TTestController>();
  web::SetAsMainForm<webpagetest::Tftestmain>();
  web::SetApplicationPath(TEST_APP_DIR);

  web::ServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  options.wwwroot = TEST_WWWROOT;
  options.files = TEST_APP_DIR "/files";
  options.session_timeout = std::chrono::minutes(web::ServerController()->SessionTimeout);
  if (const char* ms = std::getenv("WEB_PAGE_TEST_SESSION_MS")) {
    options.session_timeout = std::chrono::milliseconds(std::stol(ms));
  }
  options.workers = 4;
  options.log = [](const std::string& line) { std::cerr << line << std::endl; };
  try {
    web::HttpServer server(options, web::MakeSessionFactory());
    server.Start();
    server.StopOnSignals();
    std::cout << "LISTENING " << server.Port() << std::endl;
    server.Wait();
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
