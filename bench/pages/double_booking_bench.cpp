// double_booking_bench: what the double-booking guard adds to "Salvar" on the
// doctor with 10,000 appointments (benchmark data set, 100 a day).
//   floor: the store "Salvar" always did: a new slot posted (the session's
//          write set applies it) and committed.
//   guard: what "Salvar" now does before that store: take the day agenda's
//          row (LockDayAgenda) and list the live appointments overlapping
//          the time (FindOverlaps), on a day with 100 appointments.
// Both are measured in the same run, on the same session; the figure is the
// guard's median in milliseconds (target: at most 1 ms) and its ratio to the
// floor's median. Run by hand:
//   double_booking_bench [bench-database]
// Without an argument the benchmark database is made in a temporary folder
// first (clinic-setup --bench's data set; it takes a while).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../timing.h"
#include "clinic_db_setup.h"
#include "data/settings.h"
#include "data/UserSessionUnit.h"
#include "pages/agenda/booking_rules.h"
#include "rtl/datetime.h"
#include "rtl/executable_folder.h"

using Clock = std::chrono::steady_clock;

namespace {

using bench::Median;
using bench::MsSince;

}  // namespace

int main(int argc, char** argv) {
  const data::Settings settings = data::ReadSettings(rtl::ExecutableFolder());
  data::UseProjectFirebirdRoot(settings.app_folder);
  std::string path;
  std::filesystem::path temp;
  if (argc > 1) {
    path = argv[1];
  } else {
    temp = std::filesystem::temp_directory_path() /
           ("double-booking-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(temp);
    path = (temp / "bench.fdb").string();
    std::printf("criando o banco de benchmark em %s ...\n", path.c_str());
    std::fflush(stdout);
    clinic_setup::CreateClinicDatabase(path, settings.database.user, settings.database.password,
                                       clinic_setup::DataSet::kBench, false);
  }
  {
    TIWUserSession s(path, settings.database.user, settings.database.password);
    const rtl::TDateTime day = rtl::Date() + 5;  // 100 appointments, 06:00 to 22:30
    s.Agendamento(1, day);
    const int agenda = s.QAgendamentoCODAGENDAMENTO.AsInteger();
    const rtl::TDateTime hora = rtl::EncodeTime(23, 30, 0);
    constexpr int kRuns = 200;
    std::vector<double> floor, guard;
    for (int i = 0; i < kRuns; ++i) {
      // The guard, as "Salvar" runs it, then released.
      s.TsPadrao.EnsureActive();
      Clock::time_point start = Clock::now();
      agenda::LockDayAgenda(s.Db, s.TsPadrao, agenda);
      const auto overlaps = agenda::FindOverlaps(s.Db, s.TsPadrao, agenda, hora, 30);
      guard.push_back(MsSince(start));
      s.TsPadrao.RollbackRetaining();
      if (i == 0 && !overlaps.empty()) std::printf("aviso: 23:30 já ocupado\n");

      // The store.
      s.QHoraAgenda.Open();
      start = Clock::now();
      s.QHoraAgenda.Append();
      s.QHoraAgendaCODPACIENTE.SetAsInteger(1 + i);
      s.QHoraAgendaHORA.SetAsDateTime(rtl::EncodeTime(23, 0, 0));
      s.QHoraAgenda.Post();
      s.TsPadrao.EnsureActive();
      s.TsPadrao.CommitRetaining();
      floor.push_back(MsSince(start));
    }
    const double g = Median(guard);
    const double f = Median(floor);
    std::printf("dia com 100 consultas do médico com 10.000 (%d repetições)\n", kRuns);
    std::printf("gravação (piso):        mediana %.3f ms\n", f);
    std::printf("verificação de encaixe: mediana %.3f ms (%.2f x o piso; meta <= 1 ms)\n", g,
                g / f);
  }
  if (!temp.empty()) std::filesystem::remove_all(temp);
  return 0;
}
