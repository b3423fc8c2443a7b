/*
 * Implements the test doubles the server tests run against. FakeApp answers each request according
 * to its path and records in the shared AppStats how many calls run at once and whether one
 * session's calls overlap. Its reply is a plain-text echo that includes the session number and a
 * per-session request count. MakeFactory returns the factory the server calls to create each
 * FakeApp; it numbers sessions through stats.created. TempDir and WriteFile prepare a scratch
 * folder on disk. ServerTest builds its folders there, points options_ at a loopback port 0, and
 * collects log lines under a mutex until StartServer and StopServer bracket the server's life.
 */
#include "fake_app.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "rtl/activity.h"
#include "web/server/live_topics.h"
#include "web/server/session_files.h"

namespace webtest {

namespace {

// As the database layer's watch does: tells the calling thread's activity
// from another thread that it is stuck past a 2 s limit, then goes on
// waiting for `ms` milliseconds.
void StuckInTheDatabase(int ms) {
  const rtl::ActivityScope* activity = rtl::CurrentActivityScope();
  // The handler is taken on the calling thread and copied into the watcher thread. With no
  // activity scope the watcher only sleeps.
  auto handler = activity ? activity->Stuck() : nullptr;
  // The watcher is detached, so the caller's own sleep runs alongside it. It fires 300 ms in, so
  // with `ms` under 300 the notice arrives after the caller has already returned.
  std::thread([handler] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (handler) (*handler)(std::chrono::seconds(2));
  }).detach();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

FakeApp::FakeApp(AppStats& stats, int number) : stats_(stats), number_(number) {}

FakeApp::~FakeApp() {
  ++stats_.destroyed;
}

web::Response FakeApp::Handle(const web::Request& request) {
  // inside_ counts this session's calls that are in progress, so a value above 1 means two calls
  // of one session ran together.
  if (++inside_ > 1) stats_.overlap = true;
  int now = ++stats_.active;
  // This is a lock-free maximum: on failure compare_exchange_weak reloads `seen`, and the loop
  // stops once max_active is at least `now`. For example, with max at 2 and active rising to 3, it
  // stores 3.
  int seen = stats_.max_active;
  while (now > seen && !stats_.max_active.compare_exchange_weak(seen, now)) {
  }
  // Leave restores both counters on every exit, including the throw for /$/throw.
  struct Leave {
    FakeApp* app;
    ~Leave() {
      --app->stats_.active;
      --app->inside_;
    }
  } leave{this};

  ++count_;
  if (request.path == "/$/slow") {
    // atoi gives 0 for a query that is not a number, so /$/slow?abc does not sleep.
    int ms = request.query.empty() ? 300 : std::atoi(request.query.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  if (request.path == "/$/stuck" || request.path == "/$/stuck-falha")
    StuckInTheDatabase(std::atoi(request.query.c_str()));
  if (request.path == "/$/throw") throw std::runtime_error("falhou <b>");
  if (request.path == "/$/pause") {
    web::Response r;
    r.resume_after =
        std::chrono::milliseconds(request.query.empty() ? 300 : std::atoi(request.query.c_str()));
    r.body = "pausa sem resposta";  // never sent: the answer is Resume's
    return r;
  }
  if (request.path == "/$/give") web::SessionFiles::Shared().Give(request.query);
  if (request.path == "/$/grant") web::LiveTopics::Shared().Grant(request.query);
  if (request.path == "/$/publish") web::LiveTopics::Shared().Publish(request.query);
  web::Response r;
  if (request.path == "/$/handled") r.failure = "recusado";
  if (request.path == "/$/stuck-falha") r.failure = "cancelada";
  r.content_type = "text/plain; charset=utf-8";
  r.body = "session=" + std::to_string(number_) + " count=" + std::to_string(count_) +
           " method=" + request.method + " path=" + request.path + " query=" + request.query +
           " body=" + request.body;
  // told_ is emptied after it is appended, so each TellLater text shows in exactly one answer.
  for (const std::string& text : told_) r.body += " told=" + text;
  told_.clear();
  return r;
}

web::Response FakeApp::Resume() {
  // Resume has no Leave guard: it decrements inside_ by hand and never touches active, so it does
  // not count toward max_active.
  if (++inside_ > 1) stats_.overlap = true;
  ++count_;
  web::Response r;
  r.content_type = "text/plain; charset=utf-8";
  r.body = "session=" + std::to_string(number_) + " count=" + std::to_string(count_) + " retomado";
  --inside_;
  return r;
}

web::SessionFactory MakeFactory(AppStats& stats) {
  return [&stats]() -> std::unique_ptr<web::SessionApp> {
    // The grant runs before the stuck wait and the failure check, so it happens even when this
    // factory call then throws.
    if (!stats.grant_on_creation.empty()) web::LiveTopics::Shared().Grant(stats.grant_on_creation);
    // exchange(0) makes the stuck wait apply to a single factory call only.
    if (const int ms = stats.stuck_factory_ms.exchange(0)) StuckInTheDatabase(ms);
    if (stats.fail_factory) throw std::runtime_error(stats.failure_message);
    // Numbers start at 1 in creation order, and a factory call that throws takes no number.
    int number = ++stats.created;
    return std::make_unique<FakeApp>(stats, number);
  };
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "websrv-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the string in place, which is why the writable data() is
  // passed.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::filesystem::path& p, const std::string& content) {
  // Parent folders are created first, so nested targets such as js/app.js work.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << content;
}

ServerTest::ServerTest() {
  wwwroot_ = dir_.path() / "wwwroot";
  files_ = dir_.path() / "files";
  outside_ = dir_.path() / "outside";
  std::filesystem::create_directories(wwwroot_);
  std::filesystem::create_directories(files_);
  std::filesystem::create_directories(outside_);
  options_.address = "127.0.0.1";
  // Port 0 lets the system pick a free port; port() reads back the one actually bound.
  options_.port = 0;
  options_.wwwroot = wwwroot_;
  options_.files = files_;
  options_.workers = 4;
  // The server calls this from its own threads, hence the mutex that LogLines also takes.
  options_.log = [this](const std::string& line) {
    std::lock_guard lock(log_mutex_);
    log_.push_back(line);
  };
}

ServerTest::~ServerTest() {
  StopServer();
}

void ServerTest::StartServer() {
  server_ = std::make_unique<web::HttpServer>(options_, MakeFactory(stats_));
  server_->Start();
}

void ServerTest::StopServer() {
  // StopServer returns early when no server exists, so a test's explicit call and the destructor's
  // call can both run.
  if (!server_) return;
  server_->Stop();
  server_->Wait();
  server_.reset();
}

std::vector<std::string> ServerTest::LogLines() {
  std::lock_guard lock(log_mutex_);
  // Returning a copy lets callers scan the lines without holding the lock.
  return log_;
}

int ServerTest::LinesWith(const std::string& text) {
  const auto lines = LogLines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(text) != std::string::npos;
  }));
}

ShortSessionsTest::ShortSessionsTest() {
  options_.session_timeout = std::chrono::milliseconds(600);
  WriteFile(wwwroot_ / "js" / "app.js", "js");
}

}  // namespace webtest
