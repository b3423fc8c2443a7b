// patient_search_bench: the patient search that ignores case, accents and
// punctuation (data::OpenPatientSearch) against the plain statement it
// replaces (SELECT * FROM PACIENTES WHERE UPPER(NOME) LIKE :P ORDER BY NOME),
// over 100,000 patients, in the same run, statement opened and every row
// fetched, each measured alternately so both see the same machine load.
// Targets: the new search <= 50 ms median, and never slower than the plain
// statement (ratio new / plain <= 1).
//
// Usage: patient_search_bench [database]
//   The database (default /tmp/patient-search-bench/bench.fdb) is made with
//   the setup tool's benchmark data when it does not exist.
// FIREBIRD should point at the build's firebird folder (done when unset).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "clinic_db_setup.h"
#include "data/patient_search.h"
#include "data/settings.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/transaction.h"
#include "rtl/executable_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string AppFolder() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "app")
      .string();
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  setenv("FIREBIRD", (AppFolder() + "/firebird").c_str(), 0);
  const std::string path = argc > 1 ? argv[1] : "/tmp/patient-search-bench/bench.fdb";
  const data::Settings settings = data::ReadSettings(rtl::ExecutableFolder());
  try {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      std::printf("Creating %s with 100,000 patients...\n", path.c_str());
      clinic_setup::CreateClinicDatabase(path, settings.database.user, settings.database.password,
                                         clinic_setup::DataSet::kBench, false);
    }
    db::TIBDatabase database("Bench");
    database.DatabaseName = path;
    database.Params.Add("user_name=" + settings.database.user);
    database.Params.Add("password=" + settings.database.password);
    database.Open();
    db::TIBTransaction tr("Bench");
    tr.SetDefaultDatabase(&database);
    db::TIBQuery plain("Plain"), search("Search");
    for (db::TIBQuery* q : {&plain, &search}) {
      q->SetDatabase(&database);
      q->SetTransaction(&tr);
    }
    plain.SQL.Add("SELECT * FROM PACIENTES WHERE UPPER(NOME) LIKE :P ORDER BY NOME");

    struct Term {
      const char* typed;    // what the receptionist types
      const char* pattern;  // the plain statement's pattern for it
    };
    const Term terms[] = {{"maria sil", "%MARIA%SIL%"},
                          {"JOÃO", "%JOÃO%"},
                          {"conceicao", "%CONCEICAO%"},
                          {"davila", "%DAVILA%"}};
    constexpr int kRounds = 15;
    std::printf("%-12s %8s %8s %12s %12s %7s\n", "typed", "rows", "rows", "plain ms", "search ms",
                "ratio");
    std::printf("%-12s %8s %8s %12s %12s %7s\n", "", "plain", "search", "(median)", "(median)", "");
    double worst_ratio = 0, worst_search = 0;
    for (const Term& t : terms) {
      std::vector<double> a, b;
      int rows_plain = 0, rows_search = 0;
      for (int i = 0; i < kRounds + 2; ++i) {
        auto t0 = Clock::now();
        plain.Close();
        plain.ParamByName("P").SetAsString(t.pattern);
        plain.Open();
        rows_plain = plain.RecordCount();  // fetches every row
        auto t1 = Clock::now();
        data::OpenPatientSearch(search, t.typed, data::Blanks::kAnyText);
        rows_search = search.RecordCount();
        auto t2 = Clock::now();
        if (i < 2) continue;  // warm-up
        a.push_back(Ms(t1 - t0));
        b.push_back(Ms(t2 - t1));
      }
      const double ma = Median(a), mb = Median(b);
      worst_ratio = std::max(worst_ratio, mb / ma);
      worst_search = std::max(worst_search, mb);
      std::printf("%-12s %8d %8d %12.1f %12.1f %7.2f\n", t.typed, rows_plain, rows_search, ma, mb,
                  mb / ma);
    }
    std::printf("worst search median %.1f ms (target <= 50), worst ratio %.2f (target <= 1)\n",
                worst_search, worst_ratio);
    return worst_search <= 50 && worst_ratio <= 1 ? 0 : 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
