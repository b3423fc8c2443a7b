// Start, stop and the log: a port in use is an error with a clear message;
// stopping ends every session; the log has start and stop and never cookies
// or bodies.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "fake_app.h"
#include "http_client.h"

namespace webtest {
namespace {

using namespace std::chrono_literals;

class LifecycleTest : public ServerTest {};

TEST_F(LifecycleTest, PortInUseThrowsAMessageForTheOperator) {
  StartServer();
  web::ServerOptions second = options_;
  second.port = port();
  web::HttpServer other(second, MakeFactory(stats_));
  try {
    other.Start();
    FAIL() << "second server started on a used port";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("já está em uso"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(std::to_string(port())), std::string::npos) << e.what();
  }
  // The first one still serves.
  EXPECT_EQ(Request(port(), "GET", "/").status, 200);
}

TEST_F(LifecycleTest, StopEndsEverySessionAndLogsWithoutSecrets) {
  StartServer();
  Browser a(port()), b(port());
  a.Get("/");
  b.Get("/");
  b.Post("/$/ev", "SENHA=segredo123");
  EXPECT_EQ(stats_.Live(), 2);
  const std::string cookie = a.cookie().substr(4);

  // A request under way finishes before the sessions end.
  std::thread slow([&] {
    Browser x(port());
    x.set_cookie(a.cookie());
    x.Get("/$/slow?400");
  });
  std::this_thread::sleep_for(100ms);
  std::thread stopper([&] { server_->Stop(); });  // from another thread, as a signal watcher does
  stopper.join();
  server_->Wait();
  slow.join();
  EXPECT_EQ(stats_.Live(), 0);
  EXPECT_FALSE(stats_.overlap);

  auto lines = LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines.front().find("iniciado"), std::string::npos) << lines.front();
  EXPECT_NE(lines.back().find("parado"), std::string::npos) << lines.back();
  for (const auto& line : lines) {
    EXPECT_EQ(line.find(cookie), std::string::npos) << line;
    EXPECT_EQ(line.find("segredo123"), std::string::npos) << line;
  }
  // Stop and Wait again do nothing.
  server_->Stop();
  server_->Wait();
}

TEST_F(LifecycleTest, SigtermStopsTheServer) {
  StartServer();
  server_->StopOnSignals();
  Browser a(port());
  a.Get("/");
  std::raise(SIGTERM);
  server_->Wait();  // returns because the signal called Stop()
  EXPECT_EQ(stats_.Live(), 0);
  EXPECT_GE(LinesWith("SIGTERM"), 1);
}

TEST_F(LifecycleTest, DestroyingARunningServerStopsIt) {
  StartServer();
  Browser a(port());
  a.Get("/");
  server_.reset();
  EXPECT_EQ(stats_.Live(), 0);
}

TEST_F(LifecycleTest, BadAddressThrows) {
  options_.address = "not-an-address";
  EXPECT_THROW(StartServer(), std::runtime_error);
}

}  // namespace
}  // namespace webtest
