// agenda_bench: the agenda page's three speed figures.
//   1. AbreAgenda for the doctor with 10,000 appointments in the calendar
//      window (benchmark data set), server side, against the raw calendar
//      statement run and fetched with Firebird's bare interface.
//   2. The patient search over 100,000 patients (btnpesqpacAsyncClick),
//      without its fixed 200 ms pause, against the raw LIKE statement.
//   3. The four booking events end to end over HTTP on loopback (a real
//      server, keep-alive): each event's round trip against the time its
//      handler took on the server (SQL and all), the difference being the
//      framework's share (HTTP, session, posted values, reply or page).
//
//   agenda_bench [--only 1|2|3] [bench-database [demo-database]]
// Without database arguments both are made in a temporary folder first
// (clinic-setup's data sets; the benchmark one takes a while).
#include <arpa/inet.h>
#include <firebird/Interface.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../timing.h"
#include "clinic_db_setup.h"
#include "data/settings.h"
#include "rtl/executable_folder.h"
#include "data/UserSessionUnit.h"
#include "host/ServerController.h"
#include "pages/agenda/uprincipal.h"
#include "rtl/datetime.h"
#include "rtl/strings.h"
#include "rtl/unique_fd.h"
#include "web/page/application.h"
#include "web/page/server_controller.h"
#include "web/server/http_server.h"

using Clock = std::chrono::steady_clock;
using namespace Firebird;

namespace {

// The settings of the environment, read once (defaults beside this program).
const data::Settings& BenchSettings() {
  // The static local is built on the first call only, so the settings are read once per process.
  static const data::Settings settings = data::ReadSettings(rtl::ExecutableFolder());
  return settings;
}

using bench::Median;
using bench::Ms;

// ---------------------------------------------------------------- bare fetch

IMaster* master() {
  return fb_get_master_interface();
}

// Holds one attachment and one read-committed transaction for its whole lifetime. Fetch prepares
// its statement on each call, so the raw timings include the prepare. The destructor rolls back,
// detaches, then disposes the status.
class BareConnection {
 public:
  explicit BareConnection(const std::string& path) : st_(master()->getStatus()) {
    IXpbBuilder* b =
        master()->getUtilInterface()->getXpbBuilder(&st_, IXpbBuilder::DPB, nullptr, 0);
    b->insertString(&st_, isc_dpb_user_name, BenchSettings().database.user.c_str());
    b->insertString(&st_, isc_dpb_password, BenchSettings().database.password.c_str());
    b->insertString(&st_, isc_dpb_lc_ctype, "UTF8");
    // The builder's buffer is passed straight to attachDatabase, which reads it during the call,
    // before the builder is disposed.
    att_ = master()->getDispatcher()->attachDatabase(&st_, path.c_str(), b->getBufferLength(&st_),
                                                     b->getBuffer(&st_));
    b->dispose();
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                                 isc_tpb_nowait};
    tra_ = att_->startTransaction(&st_, sizeof tpb, tpb);
  }
  ~BareConnection() {
    tra_->rollback(&st_);
    att_->detach(&st_);
    st_.dispose();
  }
  // Prepares, runs and fetches every row of `sql`; returns the row count.
  int Fetch(const std::string& sql) {
    // Prepares in dialect 3 with metadata prefetch and fetches every row into one buffer. The
    // cursor, the metadata and the statement are all released before returning.
    IStatement* stmt =
        att_->prepare(&st_, tra_, 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* out = stmt->getOutputMetadata(&st_);
    std::vector<unsigned char> buf(out->getMessageLength(&st_));
    IResultSet* rs = stmt->openCursor(&st_, tra_, nullptr, nullptr, out, 0);
    int rows = 0;
    while (rs->fetchNext(&st_, buf.data()) == IStatus::RESULT_OK) ++rows;
    rs->close(&st_);
    out->release();
    stmt->free(&st_);
    return rows;
  }

 private:
  ThrowStatusWrapper st_;
  IAttachment* att_ = nullptr;
  ITransaction* tra_ = nullptr;
};

// ------------------------------------------------------- one session in-process

struct Session {
  // The application gets its data module first; the page is then constructed while a
  // CurrentApplicationScope for that application is alive.
  std::unique_ptr<web::TIWApplication> app;
  Tfprincipal* page = nullptr;
  explicit Session(const std::string& path) {
    app = std::make_unique<web::TIWApplication>();
    app->SetData(std::make_unique<TIWUserSession>(path, BenchSettings().database.user,
                                                  BenchSettings().database.password));
    web::CurrentApplicationScope scope(app.get());
    page = new Tfprincipal(app.get());
  }
};

// Doctor 1's appointments from 15 days before today onward, joined to their hours and their
// patients' names.
const std::string kCalendarSql =
    "SELECT A.*, H.*, P.nome  FROM agendamento A\n"
    "  JOIN horasagendamento H ON H.codagendamento=A.codagendamento\n"
    "  JOIN pacientes P ON P.codpaciente=H.codpaciente\n"
    "WHERE A.data>=current_date - 15\n"
    "AND A.codmedico=1";

// 28 iterations with the first 3 discarded. Each iteration times the raw fetch, the same statement
// through the dataset, and AbreAgenda on a new page.
void MeasureAbreAgenda(const std::string& path) {
  Session s(path);
  BareConnection bare(path);
  // The scope stays alive for the whole measurement, so every page built below sees this
  // application.
  web::CurrentApplicationScope scope(s.app.get());
  constexpr int kRuns = 25;
  std::vector<double> page, raw, dataset;
  int rows = 0;
  db::TIBQuery& q = s.app->DataAs<TIWUserSession>()->QPesquisa;
  for (int i = 0; i < kRuns + 3; ++i) {
    auto t0 = Clock::now();
    rows = bare.Fetch(kCalendarSql);
    const double r = Ms(Clock::now() - t0);
    // The same statement through the dataset layer (what AbreAgenda runs).
    t0 = Clock::now();
    q.Close();
    // Clear before Add, so the query text holds only this statement.
    q.SQL.Clear();
    q.SQL.Add(kCalendarSql);
    q.Open();
    const double d = Ms(Clock::now() - t0);
    if (i >= 3) dataset.push_back(d);
    // A page of its own each time, so the load-time script does not pile up.
    auto* fresh = new Tfprincipal(s.app.get());
    t0 = Clock::now();
    // The doctor code is passed as the string "1", the same doctor the raw statement filters on.
    fresh->AbreAgenda("1");
    const double p = Ms(Clock::now() - t0);
    if (i >= 3) {  // the first runs warm the caches
      raw.push_back(r);
      page.push_back(p);
    }
  }
  // `rows` is the count from the last raw fetch.
  std::printf(
      "1. AbreAgenda, %d appointments in the window: %.1f ms (target <= 50); raw statement %.1f "
      "ms; "
      "ratio %.2f (target <= 1.5)\n",
      rows, Median(page), Median(raw), Median(page) / Median(raw));
  std::printf("   (the statement through the dataset layer: %.1f ms)\n", Median(dataset));
}

// For each of three texts, the raw LIKE pattern is built with TrocaEspacoporPercento and
// UpperAscii and wrapped in '%' on both sides.
void MeasureSearch(const std::string& path) {
  Session s(path);
  BareConnection bare(path);
  web::CurrentApplicationScope scope(s.app.get());
  for (const char* text : {"silva", "ana sil", "zzzz"}) {
    const std::string pattern =
        "%" + rtl::UpperAscii(TIWUserSession::TrocaEspacoporPercento(text)) + "%";
    // The pattern is written into the SQL as a literal.
    const std::string raw_sql =
        "SELECT * FROM PACIENTES\nWHERE UPPER(NOME) LIKE '" + pattern + "'\nORDER BY NOME";
    constexpr int kRuns = 11;
    std::vector<double> page, raw;
    int rows = 0;
    // 13 runs, with the first two discarded.
    for (int i = 0; i < kRuns + 2; ++i) {
      auto t0 = Clock::now();
      rows = bare.Fetch(raw_sql);
      const double r = Ms(Clock::now() - t0);
      // The callback response is cleared before the click, so the continuation taken afterwards
      // belongs to this click only.
      s.page->edpesqpac->Text = text;
      s.app->CallBackResponse()->Clear();
      t0 = Clock::now();
      s.page->btnpesqpacAsyncClick(s.page->btnpesqpac, nullptr);
      // The handler ends with its pause; the server would run the rest after it.
      web::TIWCallBackResponse::Continuation rest = s.app->CallBackResponse()->TakeContinuation();
      // The continuation runs inside the timed span; the handler's pause is what it follows, and
      // that pause is not run here.
      if (rest.rest) rest.rest();
      const double p = Ms(Clock::now() - t0);
      if (i >= 2) {
        raw.push_back(r);
        page.push_back(p);
      }
    }
    std::printf(
        "2. patient search \"%s\" over 100,000 patients, %d found: %.1f ms without the 200 ms "
        "pause; "
        "raw LIKE %.1f ms; ratio %.2f (target <= 1.2)\n",
        text, rows, Median(page), Median(raw), Median(page) / Median(raw));
  }
}

// ------------------------------------------------------------- over HTTP

// Time spent inside the page handlers of the server, and inside the page
// framework's Handle (which runs the handler), per event.
std::atomic<long long> g_handler_ns{0};
// Both counters are atomic because server threads add to them while the client thread resets and
// reads them between events.
std::atomic<long long> g_handle_ns{0};

// The session's application with its Handle timed.
class TimedApp : public web::SessionApp {
 public:
  // Wraps a session application and adds the duration of each Handle and Resume call to
  // g_handle_ns.
  explicit TimedApp(std::unique_ptr<web::SessionApp> app) : app_(std::move(app)) {}
  // Handle runs the page handler, so Handle time minus handler time is the page framework's share.
  web::Response Handle(const web::Request& request) override {
    const auto t0 = Clock::now();
    web::Response r = app_->Handle(request);
    g_handle_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
    return r;
  }
  // Resume is timed into the same counter, so an event that finishes through Resume is counted in
  // full.
  web::Response Resume() override {
    const auto t0 = Clock::now();
    web::Response r = app_->Resume();
    g_handle_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
    return r;
  }

 private:
  std::unique_ptr<web::SessionApp> app_;
};

// Returns a copy of f wrapped in a lambda that takes any arguments, forwards them, and adds the
// elapsed time to g_handler_ns. Whatever f returns is dropped.
template <class F>
auto Timed(F f) {
  return [f](auto&&... args) {
    const auto t0 = Clock::now();
    f(std::forward<decltype(args)>(args)...);
    g_handler_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
  };
}

// One keep-alive socket with strictly sequential requests. buf_ keeps bytes read beyond one reply
// for the next. cookie_ holds the last Set-Cookie value and is sent back, so every request stays
// in the same server session.
class HttpClient {
 public:
  explicit HttpClient(int port) {
    fd_.reset(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      throw std::runtime_error("connect");
    int one = 1;
    // TCP_NODELAY turns off Nagle's algorithm, so each small request is sent at once rather than
    // waiting for an ACK.
    setsockopt(fd_.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }

  struct Reply {
    int status = 0;
    std::string headers;
    std::string body;
  };

  // Writes the whole request, then reads until the blank line ending the headers, then reads
  // exactly Content-Length body bytes.
  Reply Send(const std::string& method, const std::string& target, const std::string& body = {}) {
    std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!cookie_.empty()) req += "Cookie: " + cookie_ + "\r\n";
    if (method == "POST") {
      req += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n";
    }
    req += "\r\n" + body;
    // write may send only part of the request, so the loop continues from the offset already sent.
    for (std::size_t sent = 0; sent < req.size();) {
      const ssize_t n = write(fd_.get(), req.data() + sent, req.size() - sent);
      if (n <= 0) throw std::runtime_error("write");
      sent += static_cast<std::size_t>(n);
    }
    Reply r;
    std::size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos) Read();
    // The headers keep the CRLF of their last line. The 4 bytes of the terminator are dropped from
    // the buffer.
    r.headers = buf_.substr(0, end + 2);
    buf_.erase(0, end + 4);
    // The status code starts after "HTTP/1.1 " (9 characters); for example, "HTTP/1.1 303 See
    // Other" gives 303.
    r.status = std::atoi(r.headers.c_str() + 9);
    std::size_t length = 0;
    // Headers are searched in a lowercase copy so names match in any case. Positions found there
    // are reused on the original, since ASCII lowering keeps the length.
    const std::string lower = rtl::LowerAscii(r.headers);
    if (auto at = lower.find("content-length:"); at != std::string::npos)
      length = std::stoul(lower.substr(at + 15));
    if (auto at = lower.find("set-cookie:"); at != std::string::npos) {
      // 11 is the length of "set-cookie:". Only the first such header is used, cut at ';' or CR:
      // "Set-Cookie: sid=ab; Path=/" gives "sid=ab".
      std::string c = r.headers.substr(at + 11);
      c = c.substr(c.find_first_not_of(' '));
      cookie_ = c.substr(0, c.find_first_of(";\r"));
    }
    while (buf_.size() < length) Read();
    r.body = buf_.substr(0, length);
    buf_.erase(0, length);
    return r;
  }

 private:
  // Throws when the peer closes or the read fails, so a reply cut short ends the run with an
  // error.
  void Read() {
    char chunk[65536];
    const ssize_t n = read(fd_.get(), chunk, sizeof chunk);
    if (n <= 0) throw std::runtime_error("read");
    buf_.append(chunk, static_cast<std::size_t>(n));
  }
  rtl::UniqueFd fd_;
  std::string buf_;
  std::string cookie_;
};

// "IW_PAGE=<serial>&IW_TOKEN=<token>" of a rendered page: what its browser posts.
std::string PageSerial(const std::string& html) {
  // 17 is the length of the start marker, and atol reads the serial that follows it. The token is
  // the 32 characters after the value mark: `IW.start({"page":42` gives "42&IW_TOKEN=" plus those
  // 32 characters. The caller adds "IW_PAGE=".
  const std::size_t at = html.find("IW.start({\"page\":");
  if (at == std::string::npos) throw std::runtime_error("page without serial");
  const std::string mark = "name=\"IW_TOKEN\" value=\"";
  const std::size_t token = html.find(mark);
  if (token == std::string::npos) throw std::runtime_error("page without token");
  return std::to_string(std::atol(html.c_str() + at + 17)) +
         "&IW_TOKEN=" + html.substr(token + mark.size(), 32);
}

// Runs a real server on the demo database. Its main form has four handlers wrapped by Timed, and
// every session application is wrapped in TimedApp, so each round trip can be split into handler,
// page framework, and HTTP parts.
void MeasureBookingOverHttp(const std::string& demo_path) {
  data::Settings settings = BenchSettings();
  settings.database.location = demo_path;
  web::SetServerControllerClass<TIWServerController>(settings);
  web::detail::RegisterMainForm([](web::TIWApplication* app) -> web::TIWAppForm* {
    auto* page = new Tfprincipal(app);
    // Each stored handler is replaced by a wrapper that calls the original and times it.
    page->btnjanpac->OnAsyncClick = Timed(page->btnjanpac->OnAsyncClick);
    page->btnpesqpac->OnAsyncClick = Timed(page->btnpesqpac->OnAsyncClick);
    page->btncadagenda->OnAsyncClick = Timed(page->btncadagenda->OnAsyncClick);
    page->BTNSALVAAGENDA->OnClick = Timed(page->BTNSALVAAGENDA->OnClick);
    return page;
  });
  // The application folder of this build (bench/ and app/ are siblings), so
  // the page is rendered through its real template.
  const std::filesystem::path app =
      std::filesystem::path(BenchSettings().app_folder).parent_path() / "app";
  web::SetApplicationPath(app.string() + "/");
  web::ServerOptions options;
  // Port 0 lets the server take any free port, which Port() reports to the client.
  options.port = 0;
  options.wwwroot = app / "wwwroot";
  options.files = app / "files";
  web::SessionFactory pages = web::MakeSessionFactory();
  web::HttpServer server(options, [pages]() -> std::unique_ptr<web::SessionApp> {
    return std::make_unique<TimedApp>(pages());
  });
  server.Start();

  HttpClient client(server.Port());
  // The first GET renders the page, sets the session cookie, and yields the serial that every post
  // must carry.
  std::string serial = PageSerial(client.Send("GET", "/").body);
  const char* names[] = {"btnjanpac (time chosen)", "btnpesqpac (patient search)",
                         "btncadagenda (new appointment)", "BTNSALVAAGENDA (save, page again)"};
  std::vector<double> total[4], handler[4], handle[4];
  constexpr int kRuns = 20;
  // 22 iterations with the first 2 discarded. Each one books on its own day, today + 30 + i, so
  // the bookings do not land on the same date.
  for (int i = 0; i < kRuns + 2; ++i) {
    const std::string day = rtl::DateToStr(rtl::Date() + 30 + i);
    const std::string base = "IW_PAGE=" + serial + "&IW_EVENT=";
    const std::string bodies[3] = {
        base + "BTNJANPAC.DoOnAsyncClick&DATAAG=" + day + "&HORAAG=10%3A00",
        base + "BTNPESQPAC.DoOnAsyncClick&EDPESQPAC=silva",
        base + "BTNCADAGENDA.DoOnAsyncClick&EDCODPAC=7&DATAAG=" + day + "&HORAAG=10%3A00",
    };
    for (int e = 0; e < 4; ++e) {
      // The counters are reset before each event, so they hold only that event's server time.
      g_handler_ns = 0;
      g_handle_ns = 0;
      const auto t0 = Clock::now();
      if (e < 3) {
        HttpClient::Reply r = client.Send("POST", "/$/async", bodies[e]);
        // A status other than 200, or a reply carrying an alert, stops the run.
        if (r.status != 200 || r.body.find("\"alert\"") != std::string::npos)
          throw std::runtime_error("event failed: " + r.body.substr(0, 300));
      } else {
        HttpClient::Reply r =
            client.Send("POST", "/$/submit", "IW_PAGE=" + serial + "&IW_ACTION=BTNSALVAAGENDA");
        // Saving answers 303. The follow-up GET re-renders the page and is counted in this event's
        // round trip; it also supplies the new serial for the next posts.
        if (r.status != 303) throw std::runtime_error("save failed");
        r = client.Send("GET", "/");
        serial = PageSerial(r.body);
      }
      const double all = Ms(Clock::now() - t0);
      if (i >= 2) {
        total[e].push_back(all);
        // Server times are kept in nanoseconds and converted to milliseconds here.
        handler[e].push_back(static_cast<double>(g_handler_ns.load()) / 1e6);
        handle[e].push_back(static_cast<double>(g_handle_ns.load()) / 1e6);
      }
    }
  }
  for (int e = 0; e < 4; ++e) {
    // The shares are differences of medians: framework is total − handler, page framework is
    // Handle − handler, and HTTP and threads is total − Handle.
    std::printf(
        "3. %-34s round trip %.2f ms, handler %.2f ms, framework %.3f ms (target < 1): "
        "page framework %.3f ms, HTTP and threads %.3f ms\n",
        names[e], Median(total[e]), Median(handler[e]), Median(total[e]) - Median(handler[e]),
        Median(handle[e]) - Median(handler[e]), Median(total[e]) - Median(handle[e]));
  }
  // Stop first, then Wait, before the function returns.
  server.Stop();
  server.Wait();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    data::UseProjectFirebirdRoot(BenchSettings().app_folder);
    int only = 0;
    // An optional "--only N" pair comes first; the remaining arguments are the bench path and then
    // the demo path.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--only") {
      only = std::atoi(args[1].c_str());
      args.erase(args.begin(), args.begin() + 2);
    }
    std::string bench = args.size() > 0 ? args[0] : "";
    std::string demo = args.size() > 1 ? args[1] : "";
    std::filesystem::path temp;
    // Only measurement 3 uses the demo database, so it is built only when that measurement runs.
    const bool needs_demo = only == 0 || only == 3;
    if (bench.empty() || (demo.empty() && needs_demo)) {
      char pattern[] = "/tmp/agenda-bench-XXXXXX";
      // The temporary folder is made whenever either database has to be built, and it is removed
      // at the end.
      temp = mkdtemp(pattern);
      if (bench.empty()) {
        bench = (temp / "bench.fdb").string();
        std::printf("making the benchmark database %s ...\n", bench.c_str());
        clinic_setup::CreateClinicDatabase(bench, BenchSettings().database.user,
                                           BenchSettings().database.password,
                                           clinic_setup::DataSet::kBench, false);
      }
      if (demo.empty() && needs_demo) {
        demo = (temp / "demo.fdb").string();
        clinic_setup::CreateClinicDatabase(demo, BenchSettings().database.user,
                                           BenchSettings().database.password,
                                           clinic_setup::DataSet::kDemo, false);
      }
    }
    if (only == 0 || only == 1) MeasureAbreAgenda(bench);
    if (only == 0 || only == 2) MeasureSearch(bench);
    if (only == 0 || only == 3) MeasureBookingOverHttp(demo);
    if (!temp.empty()) std::filesystem::remove_all(temp);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "agenda_bench: %s\n", e.what());
    return 1;
  }
}
