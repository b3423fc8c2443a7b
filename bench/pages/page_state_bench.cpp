// page_state_bench: what a full rendering of the agenda page with its state
// costs against the page's first rendering, in the same run.
//   first  the page made and shown (its creation and show handlers: the
//          calendar built twice, as always) and rendered: a browser's first
//          load of the page, without the database attachment.
//   later  a later full rendering of the same page (F5, Back, a second tab)
//          after the browser reported its place: the calendar rebuilt once
//          and put back where it was.
// Target: later <= 1.1 x first. Both on the demo database (made in a
// temporary folder unless one is given).
//
//   page_state_bench [demo-database]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../timing.h"
#include "clinic_db_setup.h"
#include "data/settings.h"
#include "data/UserSessionUnit.h"
#include "pages/agenda/uprincipal.h"
#include "rtl/executable_folder.h"
#include "web/page/application.h"

using Clock = std::chrono::steady_clock;

namespace {

const data::Settings& BenchSettings() {
  static const data::Settings settings = data::ReadSettings(rtl::ExecutableFolder());
  return settings;
}

using bench::Median;
using bench::Ms;

web::Response Get(web::TIWApplication& app) {
  web::Request r;
  r.method = "GET";
  r.path = "/";
  web::Response response = app.Handle(r);
  if (response.status != 200) throw std::runtime_error("rendering failed: " + response.body);
  return response;
}

void Measure(const std::string& demo) {
  // The application folder of this build (bench/ and app/ are siblings):
  // the page is rendered through its real template.
  const std::filesystem::path app_folder =
      std::filesystem::path(BenchSettings().app_folder).parent_path() / "app";
  web::SetApplicationPath(app_folder.string() + "/");
  constexpr int kRuns = 15;
  std::vector<double> first, later;
  std::size_t first_bytes = 0, later_bytes = 0;
  for (int i = 0; i < kRuns + 2; ++i) {
    auto app = std::make_unique<web::TIWApplication>();
    app->SetData(std::make_unique<TIWUserSession>(demo, BenchSettings().database.user,
                                                  BenchSettings().database.password));
    Tfprincipal* page = nullptr;
    double f = 0, l = 0;
    {
      web::CurrentApplicationScope scope(app.get());
      const auto t0 = Clock::now();
      page = new Tfprincipal(app.get());
      page->Show();
      first_bytes = Get(*app).body.size();
      f = Ms(Clock::now() - t0);
    }
    // The browser reports where its calendar is, then reloads.
    web::Request report;
    report.method = "POST";
    report.path = "/$/state";
    report.body = "IW_PAGE=" + std::to_string(page->SerialNumber()) +
                  "&IW_TOKEN=" + page->Browser().Latest() +
                  "&IW_STATE=calendario%3DagendaWeek%2B2030-01-14";
    if (app->Handle(report).status != 204) throw std::runtime_error("state report refused");
    const auto t1 = Clock::now();
    const web::Response again = Get(*app);
    l = Ms(Clock::now() - t1);
    later_bytes = again.body.size();
    if (again.body.find("AgendaLugar.restaura(\\\"agendaWeek\\\",\\\"2030-01-14\\\")") ==
        std::string::npos)
      throw std::runtime_error("the later rendering does not carry the place");
    if (i >= 2) {
      first.push_back(f);
      later.push_back(l);
    }
  }
  const double mf = Median(first), ml = Median(later);
  std::printf(
      "agenda page, demo database, %d runs (medians):\n"
      "  first rendering (page made, shown, rendered): %.2f ms, %zu bytes\n"
      "  later rendering with its state (F5, Back, second tab): %.2f ms, %zu bytes\n"
      "  ratio later/first: %.2f (target <= 1.10)\n",
      kRuns, mf, first_bytes, ml, later_bytes, ml / mf);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    data::UseProjectFirebirdRoot(BenchSettings().app_folder);
    std::string demo = argc > 1 ? argv[1] : "";
    std::filesystem::path temp;
    if (demo.empty()) {
      char pattern[] = "/tmp/page-state-bench-XXXXXX";
      temp = mkdtemp(pattern);
      demo = (temp / "demo.fdb").string();
      clinic_setup::CreateClinicDatabase(demo, BenchSettings().database.user,
                                         BenchSettings().database.password,
                                         clinic_setup::DataSet::kDemo, false);
    }
    Measure(demo);
    if (!temp.empty()) std::filesystem::remove_all(temp);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "page_state_bench: %s\n", e.what());
    return 1;
  }
}
