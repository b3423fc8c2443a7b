// patient_search_bench: the patient search that ignores case, accents and
// punctuation (data::OpenPatientSearch) against the plain statement it
// replaces (SELECT * FROM PACIENTES WHERE UPPER(NOME) LIKE :P ORDER BY NOME),
// over 100,000 patients, in the same run, statement opened and every row
// fetched, each measured alternately so both see the same machine load. The
// plain statement is the floor: it fetches every matching row, the search at
// most data::kPatientSearchLimit + 1 of them (the last only says "cut").
// The cases: wide texts (hundreds of names or more), narrow ones (a few
// dozen names, common words together), texts that find nobody, a phone's
// digits and a birth date. Then what the search's triggers cost a patient's
// insert, rename and phone change.
// Targets: a name searched ignoring case and accents (every case but the
// phone digits, which are matched row by row) <= 50 ms median, and every
// case never slower than the plain statement (ratio new / plain <= 1). The machine's load average
// is printed before and after, and the search's CPU time beside its wall time: the engine is
// embedded, so the process's CPU time is the statement's own work whatever else the machine is
// doing.
//
// Usage: patient_search_bench [database]
//   The database (default /tmp/patient-search-bench/bench.fdb) is made with
//   the setup tool's benchmark data when it does not exist.
// FIREBIRD should point at the build's firebird folder (done when unset).
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../timing.h"

#include "clinic_db_setup.h"
#include "data/patient_search.h"
#include "data/settings.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/transaction.h"
#include "rtl/datetime.h"
#include "rtl/executable_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string AppFolder() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "app")
      .string();
}

using bench::Ms;

// The process's CPU time so far, in milliseconds.
double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void PrintLoad(const char* when) {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3)
    std::printf("load average %s: %.2f %.2f %.2f (2 cores)\n", when, load[0], load[1], load[2]);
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
    clinic_setup::SetDatabaseLogin(database, path, settings.database.user,
                                   settings.database.password);
    database.Open();
    db::TIBTransaction tr("Bench");
    tr.SetDefaultDatabase(&database);
    db::TIBQuery plain("Plain"), search("Search");
    for (db::TIBQuery* q : {&plain, &search}) {
      q->SetDatabase(&database);
      q->SetTransaction(&tr);
    }
    plain.SQL.Add("SELECT * FROM PACIENTES WHERE UPPER(NOME) LIKE :P ORDER BY NOME");

    // A phone and a birth date of a patient in the middle of the table: a
    // digits search and a date search that find a few patients.
    std::string phone, birth;
    {
      db::TIBQuery q("Sample");
      q.SetDatabase(&database);
      q.SetTransaction(&tr);
      q.SQL.Add(
          "SELECT FIRST 1 CELULAR, DATANASC FROM PACIENTES WHERE CODPACIENTE >= 50000 "
          "AND CELULAR IS NOT NULL AND DATANASC IS NOT NULL ORDER BY CODPACIENTE");
      q.Open();
      phone = q.Fields(0).AsString();
      phone = phone.substr(phone.size() > 10 ? phone.size() - 10 : 0);  // "9nnnn-nnnn"
      birth = rtl::DateToStr(q.Fields(1).AsDateTime());
    }

    struct Term {
      const char* kind;     // what the case shows
      std::string typed;    // what the receptionist types
      std::string pattern;  // the plain statement's pattern for it
    };
    const Term terms[] = {
        {"wide", "JOÃO", "%JOÃO%"},
        {"wide", "mar", "%MAR%"},  // the first search as one types
        {"wide", "conceicao", "%CONCEICAO%"},
        {"wide", "davila", "%DAVILA%"},
        {"narrow", "maria sil", "%MARIA%SIL%"},
        {"narrow", "lucia falcao leao", "%LÚCIA%FALCÃO%LEÃO%"},
        {"narrow", "gonçalves falcão", "%GONÇALVES%FALCÃO%"},
        {"no match", "maria joao", "%MARIA%JOAO%"},  // two common words never together
        {"no match", "xyzw", "%XYZW%"},
        {"digits", phone, "%" + phone + "%"},
        {"date", birth, "%" + birth + "%"}};
    constexpr int kRounds = 15;
    PrintLoad("before");
    std::printf("%-9s %-18s %8s %8s %5s %10s %10s %7s %10s\n", "case", "typed", "rows", "listed",
                "cut", "plain ms", "search ms", "ratio", "search");
    std::printf("%-9s %-18s %8s %8s %5s %10s %10s %7s %10s\n", "", "", "plain", "search", "",
                "(median)", "(median)", "", "CPU ms");
    double worst_ratio = 0, worst_search = 0, worst_cpu = 0, digits = 0;
    for (const Term& t : terms) {
      std::vector<double> a, b, cpu;
      int rows_plain = 0, listed = 0;
      bool cut = false;
      for (int i = 0; i < kRounds + 2; ++i) {
        auto t0 = Clock::now();
        plain.Close();
        plain.ParamByName("P").SetAsString(t.pattern);
        plain.Open();
        rows_plain = plain.RecordCount();  // fetches every row
        auto t1 = Clock::now();
        const double c0 = CpuMs();
        data::OpenPatientSearch(search, t.typed, data::Blanks::kAnyText);
        search.RecordCount();  // fetches every row it gives
        listed = data::PatientsListed(search);
        cut = !data::PatientSearchCutNotice(search).empty();
        const double c1 = CpuMs();
        auto t2 = Clock::now();
        if (i < 2) continue;  // warm-up
        a.push_back(Ms(t1 - t0));
        b.push_back(Ms(t2 - t1));
        cpu.push_back(c1 - c0);
      }
      const double ma = bench::Median(a), mb = bench::Median(b), mc = bench::Median(cpu);
      worst_ratio = std::max(worst_ratio, mb / ma);
      if (std::string(t.kind) == "digits") {
        digits = mb;
      } else {
        worst_search = std::max(worst_search, mb);
        worst_cpu = std::max(worst_cpu, mc);
      }
      std::printf("%-9s %-18s %8d %8d %5s %10.1f %10.1f %7.2f %10.1f\n", t.kind, t.typed.c_str(),
                  rows_plain, listed, cut ? "yes" : "no", ma, mb, mb / ma, mc);
    }
    // What the search's triggers cost a write: patients inserted, renamed
    // (new words) and given a new mobile (the words are kept), each statement
    // timed, then rolled back.
    {
      constexpr int kWrites = 200;
      db::TIBTransaction wt("Writes");
      wt.SetDefaultDatabase(&database);
      wt.StartTransaction();
      db::TIBQuery w("Write");
      w.SetDatabase(&database);
      w.SetTransaction(&wt);
      auto timed = [&](const std::string& sql, auto bind) {
        w.Close();
        w.SQL.Clear();
        w.SQL.Add(sql);
        std::vector<double> ms;
        for (int i = 0; i < kWrites; ++i) {
          bind(i);
          auto t0 = Clock::now();
          w.ExecSQL();
          ms.push_back(Ms(Clock::now() - t0));
        }
        return bench::Median(ms);
      };
      const double insert = timed(
          "INSERT INTO PACIENTES (CODPACIENTE, NOME, CELULAR, DATANASC) "
          "VALUES (:C, :N, '(11) 91234-5678', '1980-05-10')",
          [&](int i) {
            w.ParamByName("C").SetAsInteger(900001 + i);
            w.ParamByName("N").SetAsString("MARIA BENCH" + std::to_string(i) + " DA SILVA");
          });
      const double rename =
          timed("UPDATE PACIENTES SET NOME = :N WHERE CODPACIENTE = :C", [&](int i) {
            w.ParamByName("C").SetAsInteger(900001 + i);
            w.ParamByName("N").SetAsString("JOSÉ RENOMEADO" + std::to_string(i) + " SOUZA");
          });
      const double mobile =
          timed("UPDATE PACIENTES SET CELULAR = '(11) 98765-4321' WHERE CODPACIENTE = :C",
                [&](int i) { w.ParamByName("C").SetAsInteger(900001 + i); });
      wt.Rollback();
      std::printf(
          "writes (median of %d, ms): insert %.2f, rename %.2f, new mobile %.2f "
          "(every new name is a new word)\n",
          kWrites, insert, rename, mobile);
    }
    PrintLoad("after");
    std::printf(
        "worst name search median %.1f ms (target <= 50; CPU %.1f ms), phone digits %.1f ms, "
        "worst ratio %.2f (target <= 1)\n",
        worst_search, worst_cpu, digits, worst_ratio);
    return worst_search <= 50 && worst_ratio <= 1 ? 0 : 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
