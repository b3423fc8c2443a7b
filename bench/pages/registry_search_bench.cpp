// registry_search_bench: the patient search page over 100,000 patients, with a
// search that matches 5,000 of them, measured server side: the ordinary submit
// of the search button (the LIKE statement bound as a parameter, all rows
// fetched) and the full rendering of the page through its template (GRIDPESQ
// with 5,000 rows, each with its city and plan). Target: <= 150 ms.
//
// Also shown, for comparison: the bare statement alone (open and fetch), and
// the rows built with one look-up query per row, as a rendering without the
// per-rendering cache of city and plan names would cost.
//
// Usage: registry_search_bench [database]
//   The database (default /tmp/registry-bench/bench.fdb) is created with the
//   setup tool's benchmark data when it does not exist; 5,000 patients get
//   names beginning with "ZQX " so that the search "zqx " finds exactly them.
// FIREBIRD should point at the build's firebird folder (done when unset).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "../timing.h"
#include "clinic_db_setup.h"
#include "data/settings.h"
#include "rtl/executable_folder.h"
#include "data/UserSessionUnit.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/transaction.h"
#include "pages/registry/registry_rows.h"
#include "pages/registry/upesqpacientes.h"
#include "web/page/application.h"

namespace {

// The settings of the environment, read once (defaults beside this program).
const data::Settings& BenchSettings() {
  static const data::Settings settings = data::ReadSettings(rtl::ExecutableFolder());
  return settings;
}

using Clock = std::chrono::steady_clock;

// The source tree (for Templates/), from this file's place: bench/pages/...
std::string SourceRoot() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
}

// The application folder of this build: <build>/bench/<this> -> <build>/app.
std::string AppFolder() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "app")
      .string();
}

using bench::Ms;

struct Stats {
  double min, median, max;
};

Stats Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

std::size_t Count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

void Exec(db::TIBDatabase& database, const std::string& sql) {
  db::TIBTransaction tr("Bench");
  tr.SetDefaultDatabase(&database);
  tr.StartTransaction();
  database.ExecuteImmediate(sql, &tr);
  tr.Commit();
}

int64_t Scalar(db::TIBDatabase& database, const std::string& sql) {
  db::TIBTransaction tr("Bench");
  tr.SetDefaultDatabase(&database);
  db::TIBQuery q("Bench");
  q.SetDatabase(&database);
  q.SetTransaction(&tr);
  q.SQL.Add(sql);
  q.Open();
  const int64_t value = q.Fields(0).AsLargeInt();
  q.Close();
  tr.Commit();
  return value;
}

web::Response Handle(web::TIWApplication& app, const std::string& method, const std::string& path,
                     const std::string& body = {}) {
  web::Request r;
  r.method = method;
  r.path = path;
  r.body = body;
  if (method == "POST") r.headers["content-type"] = "application/x-www-form-urlencoded";
  return app.Handle(r);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("FIREBIRD", (AppFolder() + "/firebird").c_str(), 0);
  const std::string path = argc > 1 ? argv[1] : "/tmp/registry-bench/bench.fdb";
  const std::string user = BenchSettings().database.user;
  const std::string password = BenchSettings().database.password;
  try {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      std::printf("Creating %s with 100,000 patients...\n", path.c_str());
      const auto t0 = Clock::now();
      clinic_setup::CreateClinicDatabase(path, user, password, clinic_setup::DataSet::kBench,
                                         false);
      std::printf("  done in %.1f s\n", Ms(Clock::now() - t0) / 1000);
    }
    {
      db::TIBDatabase database("Bench");
      database.DatabaseName = path;
      database.Params.Add("user_name=" + user);
      database.Params.Add("password=" + password);
      database.Open();
      if (Scalar(database, "SELECT COUNT(*) FROM PACIENTES WHERE NOME STARTING WITH 'ZQX '") !=
          5000) {
        Exec(database,
             "UPDATE PACIENTES SET NOME = SUBSTRING(NOME FROM 5) WHERE NOME STARTING WITH 'ZQX '");
        // Every 20th patient up to the 5,000th such code (found first: a
        // subquery in the UPDATE would run again for every row).
        const int64_t last =
            Scalar(database,
                   "SELECT MAX(CODPACIENTE) FROM (SELECT FIRST 5000 CODPACIENTE FROM PACIENTES "
                   "WHERE MOD(CODPACIENTE, 20) = 0 ORDER BY CODPACIENTE)");
        Exec(database,
             "UPDATE PACIENTES SET NOME = 'ZQX ' || SUBSTRING(NOME FROM 1 FOR 46) "
             "WHERE MOD(CODPACIENTE, 20) = 0 AND CODPACIENTE <= " +
                 std::to_string(last));
      }
      std::printf(
          "Patients: %lld, matching \"zqx \": %lld, with a city: %lld, distinct cities among them: "
          "%lld\n",
          static_cast<long long>(Scalar(database, "SELECT COUNT(*) FROM PACIENTES")),
          static_cast<long long>(
              Scalar(database, "SELECT COUNT(*) FROM PACIENTES WHERE UPPER(NOME) LIKE '%ZQX %'")),
          static_cast<long long>(
              Scalar(database,
                     "SELECT COUNT(*) FROM PACIENTES WHERE UPPER(NOME) LIKE '%ZQX %' "
                     "AND CODCIDADE IS NOT NULL")),
          static_cast<long long>(Scalar(database,
                                        "SELECT COUNT(DISTINCT CODCIDADE) FROM PACIENTES "
                                        "WHERE UPPER(NOME) LIKE '%ZQX %'")));
    }

    web::SetApplicationPath(SourceRoot() + "/");
    web::TIWApplication app;
    app.SetData(std::make_unique<TIWUserSession>(path, user, password));
    Tfpesqpacientes* page = nullptr;
    {
      web::CurrentApplicationScope scope(&app);
      page = new Tfpesqpacientes(&app);
      page->Show();
    }
    Handle(app, "GET", "/");
    // What the browser posts: the page's number and its latest rendering's token.
    auto submit = [&] {
      return "IW_PAGE=" + std::to_string(page->SerialNumber()) +
             "&IW_TOKEN=" + page->Browser().Latest() + "&IW_ACTION=BTNPESQ&EDPESQUISA=zqx+";
    };

    constexpr int kRounds = 20;
    std::vector<double> whole, search, render;
    std::size_t rows = 0, bytes = 0;
    for (int i = 0; i < kRounds + 2; ++i) {
      const auto t0 = Clock::now();
      web::Response posted = Handle(app, "POST", "/$/submit", submit());
      const auto t1 = Clock::now();
      web::Response shown = Handle(app, "GET", "/");
      const auto t2 = Clock::now();
      if (posted.status != 303 || shown.status != 200) {
        std::fprintf(stderr, "unexpected answer %d/%d\n", posted.status, shown.status);
        return 1;
      }
      rows = Count(shown.body, "setaPaciente(");
      bytes = shown.body.size();
      if (i < 2) continue;  // warm-up
      search.push_back(Ms(t1 - t0));
      render.push_back(Ms(t2 - t1));
      whole.push_back(Ms(t2 - t0));
    }

    // The bare statement: the same LIKE, bound, opened and fetched.
    std::vector<double> bare;
    {
      TIWUserSession& s = *app.DataAs<TIWUserSession>();
      db::TIBQuery q("Bare");
      q.SetDatabase(&s.Db);
      q.SetTransaction(&s.TsPadrao);
      q.SQL.Add("select * from PACIENTES");
      q.SQL.Add("WHERE UPPER(NOME) LIKE :PESQUISA");
      for (int i = 0; i < kRounds; ++i) {
        q.Close();
        q.ParamByName("PESQUISA").SetAsString("%ZQX %");
        const auto t0 = Clock::now();
        q.Open();
        bare.push_back(Ms(Clock::now() - t0));
      }
    }

    // Rows with one look-up query per row and per name (no cache).
    double uncached = 0;
    {
      web::CurrentApplicationScope scope(&app);
      TIWUserSession& s = *app.DataAs<TIWUserSession>();
      db::TIBQuery& p = s.QPesquisa;
      db::TIBQuery& q = page->QPacientes;
      const auto t0 = Clock::now();
      std::string out;
      for (q.First(); !q.Eof(); q.Next()) {
        std::string cidade = std::string(registry::kCidadeNaoInformada),
                    conv = std::string(registry::kConvenioNaoInformado);
        if (!q.FieldByName("CODCIDADE").IsNull()) {
          p.Close();
          p.SQL.Clear();
          p.SQL.Add("SELECT * FROM CIDADES WHERE CODCIDADE=:CODIGO");
          p.ParamByName("CODIGO").SetAsInteger(q.FieldByName("CODCIDADE").AsInteger());
          p.Open();
          cidade = p.IsEmpty() ? "" : p.FieldByName("NOME").AsString();
        }
        if (!q.FieldByName("CODCONVENIO").IsNull()) {
          p.Close();
          p.SQL.Clear();
          p.SQL.Add("SELECT * FROM CONVENIOS WHERE CODCONVENIO=:CODIGO");
          p.ParamByName("CODIGO").SetAsInteger(q.FieldByName("CODCONVENIO").AsInteger());
          p.Open();
          conv = p.IsEmpty() ? "" : p.FieldByName("DESCRICAO").AsString();
        }
        out += registry::PatientRow(q.FieldByName("CODPACIENTE").AsInteger(),
                                    q.FieldByName("NOME").AsString(),
                                    q.FieldByName("FONE").AsString(), cidade, conv);
      }
      uncached = Ms(Clock::now() - t0);
    }

    const Stats w = Summarise(whole), se = Summarise(search), re = Summarise(render),
                b = Summarise(bare);
    std::printf("Rows listed: %zu, page size: %.1f KB, %d rounds\n", rows, bytes / 1024.0, kRounds);
    std::printf("search submit (statement + fetch)   min %7.1f  median %7.1f  max %7.1f ms\n",
                se.min, se.median, se.max);
    std::printf("page rendering (5,000 rows)          min %7.1f  median %7.1f  max %7.1f ms\n",
                re.min, re.median, re.max);
    std::printf(
        "search + rendering, server side      min %7.1f  median %7.1f  max %7.1f ms  (target <= "
        "150)\n",
        w.min, w.median, w.max);
    std::printf("bare statement, open and fetch       min %7.1f  median %7.1f  max %7.1f ms\n",
                b.min, b.median, b.max);
    std::printf(
        "rows with a look-up query per row    %7.1f ms (for comparison; not what the page does)\n",
        uncached);
    std::printf("%s\n", rows == 5000 && w.median <= 150 ? "PASS" : "FAIL");
    return rows == 5000 && w.median <= 150 ? 0 : 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 1;
  }
}
