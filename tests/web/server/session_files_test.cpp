// Files given to a session over HTTP: served to that session only (404 to
// no cookie, another session's cookie, a stale cookie, an encoded name),
// public names beside them stay public, and the file goes when its session
// ends or grows old.
#include "web/server/session_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fake_app.h"
#include "http_client.h"

namespace webtest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Every test starts with one sheet whose name carries the protected prefix and one public file
// beside it in the same folder. Sessions end after 800 ms without requests unless a test raises
// the timeout before calling StartServer.
class SessionFilesTest : public ServerTest {
 protected:
  SessionFilesTest() {
    options_.session_timeout = 800ms;
    sheet_ = wwwroot_ / "pdf" / "consulta-7.pdf";
    WriteFile(sheet_, "%PDF ficha de Maria");
    WriteFile(wwwroot_ / "pdf" / "404.pdf", "%PDF nao encontrada");
    // From here on, names in the pdf folder that start with the prefix are served only to sessions
    // that were given them. 404.pdf lacks the prefix and stays public.
    web::SessionFiles::Shared().Protect(wwwroot_ / "pdf", "consulta-");
  }
  fs::path sheet_;
};

TEST_F(SessionFilesTest, OnlyThePrintingSessionFetchesItsSheet) {
  // A long timeout keeps all the sessions alive for the whole test, so every 404 below comes from
  // ownership and not from expiry.
  options_.session_timeout = 30s;
  StartServer();
  Browser printing(port()), other(port()), anonymous(port());
  printing.Get("/");
  other.Get("/");
  // Not given to anyone yet: nobody gets it.
  EXPECT_EQ(printing.Get("/pdf/consulta-7.pdf").status, 404);
  // The query carries the sheet's full filesystem path, and a 200 means the calling session now
  // holds it.
  ASSERT_EQ(printing.Get("/$/give?" + sheet_.string()).status, 200);

  auto mine = printing.Get("/pdf/consulta-7.pdf");
  EXPECT_EQ(mine.status, 200);
  EXPECT_EQ(mine.body, "%PDF ficha de Maria");
  EXPECT_EQ(mine.Header("cache-control"), "private, no-store");

  struct Case {
    const char* who;
    Browser* browser;
    std::string target;
  };
  Browser stale(port());
  // A well-formed id that names no live session must be refused just as a missing cookie is.
  stale.set_cookie("SID=0123456789abcdef0123456789abcdef");
  // A percent-encoded letter and doubled slashes must not reach a plain static serve that skips
  // the ownership check.
  for (const Case& c : {Case{"no cookie", &anonymous, "/pdf/consulta-7.pdf"},
                        Case{"another session", &other, "/pdf/consulta-7.pdf"},
                        Case{"a stale cookie", &stale, "/pdf/consulta-7.pdf"},
                        Case{"encoded name", &anonymous, "/pdf/%63onsulta-7.pdf"},
                        Case{"doubled slash", &anonymous, "//pdf//consulta-7.pdf"}}) {
    auto r = c.browser->Get(c.target);
    EXPECT_EQ(r.status, 404) << c.who;
    // The status alone is not enough: the sheet's text must not appear in any refusal body either.
    EXPECT_EQ(r.body.find("Maria"), std::string::npos) << c.who;
  }
  EXPECT_EQ(anonymous.Get("/pdf/404.pdf").status, 200);  // public
  // The same sheet printed later by another session is that session's too;
  // the first keeps it.
  ASSERT_EQ(other.Get("/$/give?" + sheet_.string()).status, 200);
  EXPECT_EQ(other.Get("/pdf/consulta-7.pdf").status, 200);
  // Giving the sheet to a second session adds an owner and does not move it, so the first still
  // fetches it.
  EXPECT_EQ(printing.Get("/pdf/consulta-7.pdf").status, 200);
  EXPECT_EQ(anonymous.Get("/pdf/consulta-7.pdf").status, 404);
}

TEST_F(SessionFilesTest, ASheetTwoSessionsPrintedStaysUntilTheLastOfThemEnds) {
  StartServer();
  Browser first(port()), second(port());
  first.Get("/");
  ASSERT_EQ(first.Get("/$/give?" + sheet_.string()).status, 200);
  // The second keeps its session alive while the first's times out.
  second.Get("/");
  ASSERT_EQ(second.Get("/$/give?" + sheet_.string()).status, 200);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Each pass is shorter than the 800 ms timeout, so only the second session's requests keep it
  // alive while the first one idles out.
  while (server_->SessionCount() > 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(200ms);
    second.Get("/");
    ASSERT_EQ(second.Get("/pdf/consulta-7.pdf").status, 200);
  }
  ASSERT_EQ(server_->SessionCount(), 1u) << "the first session did not end";
  // The sheet must outlive the first session because the second still holds it.
  EXPECT_TRUE(fs::exists(sheet_)) << "the second session's sheet went with the first session";
  EXPECT_EQ(second.Get("/pdf/consulta-7.pdf").status, 200);
  // The second session now stops sending requests, so it also goes idle. Its end must remove the
  // sheet within the extended deadline.
  while (fs::exists(sheet_) && std::chrono::steady_clock::now() < deadline + 10s)
    std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(fs::exists(sheet_)) << "the last session ended and the sheet stayed";
}

TEST_F(SessionFilesTest, TheSheetGoesWhenItsSessionEnds) {
  StartServer();
  Browser printing(port());
  printing.Get("/");
  ASSERT_EQ(printing.Get("/$/give?" + sheet_.string()).status, 200);
  ASSERT_EQ(printing.Get("/pdf/consulta-7.pdf").status, 200);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (fs::exists(sheet_) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(fs::exists(sheet_)) << "the idle session ended and its sheet stayed";
  EXPECT_EQ(server_->SessionCount(), 0u);
  // Removing a session's sheets leaves names without the prefix untouched.
  EXPECT_TRUE(fs::exists(wwwroot_ / "pdf" / "404.pdf"));
}

TEST_F(SessionFilesTest, StoppingTheServerRemovesEverySessionsSheet) {
  options_.session_timeout = 30s;
  StartServer();
  Browser printing(port());
  printing.Get("/");
  ASSERT_EQ(printing.Get("/$/give?" + sheet_.string()).status, 200);
  // The sheet goes even though the 30 s timeout is far from over.
  StopServer();
  EXPECT_FALSE(fs::exists(sheet_));
}

TEST_F(SessionFilesTest, OldSheetsAreSweptNewOnesAndOtherNamesStay) {
  const fs::path old_sheet = wwwroot_ / "pdf" / "consulta-8.pdf";
  WriteFile(old_sheet, "%PDF velha");
  // Backdating by 2 h puts the sheet past the 1 h limit. The public file is backdated too, so only
  // the prefix can keep it.
  fs::last_write_time(old_sheet, fs::file_time_type::clock::now() - 2h);
  fs::last_write_time(wwwroot_ / "pdf" / "404.pdf", fs::file_time_type::clock::now() - 2h);
  // At least one, since other old prefixed files may also be counted.
  EXPECT_GE(web::SessionFiles::Shared().RemoveOlderThan(1h), 1);
  EXPECT_FALSE(fs::exists(old_sheet));
  // It was written moments ago, so it is younger than the limit.
  EXPECT_TRUE(fs::exists(sheet_));
  EXPECT_TRUE(fs::exists(wwwroot_ / "pdf" / "404.pdf"));
}

}  // namespace
}  // namespace webtest
