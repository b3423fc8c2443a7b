// Test doubles for the server tests: a trivial SessionApp that counts its
// sessions and requests, and a fixture that runs a real HttpServer on a free
// loopback port over temporary static folders.
//
// FakeApp answers:
//   /$/slow?MS    sleeps MS milliseconds (default 300), then answers
//   /$/pause?MS   asks for a pause of MS milliseconds (default 300); Resume
//                 then answers "session=<n> count=<k> retomado"
//   /$/stuck?MS   sleeps MS milliseconds; 300 ms in, its activity is told
//                 that it is stuck past a limit of 2 s, as the database's
//                 watch does (rtl/activity.h)
//   /$/stuck-falha?MS  the same, then ends with a failure ("cancelada")
//   /$/throw      throws "falhou <b>"
//   /$/give?PATH  gives the file PATH to the session (web/server/session_files.h)
//   /$/grant?T    lets the session listen to topic T (web/server/live_topics.h)
//   /$/publish?T  one more change of topic T
//   anything else "session=<n> count=<k> method=<m> path=<p> query=<q> body=<body>",
//                 then " told=<text>" for each TellLater text since the last answer
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "web/server/http_server.h"

namespace webtest {

struct AppStats {
  std::atomic<int> created{0};
  std::atomic<int> destroyed{0};
  std::atomic<int> active{0};        // Handle calls running now, all sessions
  std::atomic<int> max_active{0};    // highest value of active
  std::atomic<bool> overlap{false};  // two Handle calls of one session ran at once
  std::atomic<bool> fail_factory{false};
  // Not zero: the next factory call is stuck in the database for this many
  // milliseconds, told so as /$/stuck is (then fails when fail_factory is set).
  std::atomic<int> stuck_factory_ms{0};
  std::string failure_message = "falha de teste";
  std::string grant_on_creation;  // a live topic the factory grants the new session

  int Live() const { return created - destroyed; }
};

class FakeApp : public web::SessionApp {
 public:
  FakeApp(AppStats& stats, int number);
  ~FakeApp() override;
  web::Response Handle(const web::Request& request) override;
  web::Response Resume() override;
  void TellLater(const std::string& text) override { told_.push_back(text); }

 private:
  std::vector<std::string> told_;  // TellLater texts not yet answered; the session's thread
  AppStats& stats_;
  const int number_;
  int count_ = 0;
  std::atomic<int> inside_{0};
};

web::SessionFactory MakeFactory(AppStats& stats);

// A temporary folder removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& p, const std::string& content);

class ServerTest : public ::testing::Test {
 protected:
  // Adjust options_ in the test's constructor or before calling StartServer.
  ServerTest();
  ~ServerTest() override;

  void StartServer();
  void StopServer();
  std::uint16_t port() const { return server_->Port(); }
  std::vector<std::string> LogLines();
  // How many lines of the operator's log hold `text`.
  int LinesWith(const std::string& text);

  TempDir dir_;
  std::filesystem::path wwwroot_, files_, outside_;
  AppStats stats_;
  web::ServerOptions options_;
  std::unique_ptr<web::HttpServer> server_;

 private:
  std::mutex log_mutex_;
  std::vector<std::string> log_;  // guarded by log_mutex_
};

// Sessions that end after 600 ms idle, and one static file (js/app.js).
class ShortSessionsTest : public ServerTest {
 protected:
  ShortSessionsTest();
};

}  // namespace webtest
