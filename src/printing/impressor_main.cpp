// impressor <slot code>
// impressor --dia <dd/mm/aaaa> <doctor code | todos>
//
// The printing program the server starts for "send to printer": it renders
// the record sheet of one time slot, or the day sheet of a day (one doctor
// or all), with the same engine and templates as the server and queues it
// on the default CUPS printer with lp (CUPS_SERVER, when
// set, names the CUPS server); when no default printer is set up the sheet
// stays in the spool folder (CLINIC_PRINT_SPOOL), where sheets older than
// CLINIC_PRINT_SPOOL_DAYS are removed at each run. It reads the settings once
// at start (data/settings.h); the database password, when given, is the one
// line of its standard input (the server never puts it in the environment).
// Its answer is its exit status with one line on standard output, as
// printing/printing_program.h says; details for the operator go to standard
// error.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "data/settings.h"
#include "data/UserSessionUnit.h"
#include "printing/day_sheet.h"
#include "printing/printing_program.h"
#include "printing/record_sheet.h"
#include "rtl/datetime.h"
#include "rtl/executable_folder.h"
#include "rtl/process.h"

namespace {

// The one line of the answer; `code` is the exit status that goes with it.
int Answer(int code, const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return code;
}

void Note(const std::string& line) {
  std::fprintf(stderr, "impressor: %s\n", line.c_str());
  std::fflush(stderr);
}

// The default CUPS destination, as lpstat -d names it; none when lpstat is
// missing, fails, or reports no default.
std::optional<std::string> DefaultPrinter() {
  const auto r = rtl::RunProgram({"lpstat", "-d"});
  if (!r.started || r.exit_code != 0) return std::nullopt;
  const std::string marker = "system default destination: ";
  const size_t at = r.out.find(marker);
  if (at == std::string::npos) return std::nullopt;
  std::string name = r.out.substr(at + marker.size());
  const size_t end = name.find_first_of("\r\n");
  if (end != std::string::npos) name.resize(end);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return std::nullopt;
  return name;
}

// <stem>-<yyyymmdd-hhmmss>-<pid>.pdf (stem: consulta-<slot>, dia-<day>-<doctor>):
// one file per job, so a sheet waiting in the spool is never overwritten by
// the next one.
std::string SpoolFileName(const std::string& stem) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  return stem + "-" + stamp + "-" + std::to_string(getpid()) + ".pdf";
}

// Removes the spool's sheets older than `days`.
void SweepSpool(const std::string& spool, int days) {
  namespace fs = std::filesystem;
  const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24) * days;
  std::error_code ec;
  for (fs::directory_iterator it(spool, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    const std::string name = it->path().filename().string();
    if (name.rfind(printing::kRecordSheetNamePrefix, 0) != 0 &&
        name.rfind(printing::kDaySheetNamePrefix, 0) != 0)
      continue;
    if (it->is_regular_file(e2) && it->last_write_time(e2) < limit && !e2)
      fs::remove(it->path(), e2);
  }
}

// The password line of standard input, when there is one (not a terminal).
std::optional<std::string> PasswordFromInput() {
  if (isatty(0)) return std::nullopt;
  std::string line;
  if (!std::getline(std::cin, line) || line.empty()) return std::nullopt;
  return line;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// Queues `pdf` on the default printer, or leaves it in the spool when there
// is none; `what` names the sheet in the answer and the notes.
int Deliver(const std::string& pdf, const std::string& title, const std::string& what) {
  const std::optional<std::string> printer = DefaultPrinter();
  if (!printer) {
    Note("sem impressora padrão; " + what + " gravada em " + pdf);
    return Answer(printing::kExitSpooled, pdf);
  }
  const auto lp = rtl::RunProgram({"lp", "-d", *printer, "-t", title, "--", pdf});
  if (!lp.started || lp.exit_code != 0) {
    const std::string why = "a impressora " + *printer + " recusou a " + what + " (" +
                            (lp.started ? Trim(lp.err) : std::string("lp não encontrado")) +
                            "); ela ficou na fila de impressão (" + pdf + ")";
    Note(why);
    return Answer(printing::kExitFailed, why);
  }
  std::error_code ec;
  std::filesystem::remove(pdf, ec);  // CUPS keeps its own copy of the job
  Note(what + " enviada à impressora " + *printer + " (" + Trim(lp.out) + ")");
  return Answer(printing::kExitPrinted, *printer);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<int> slot;
  std::optional<printing::DaySheetRequest> day;
  if (argc == 2) {
    slot = printing::SlotCodeFromText(argv[1]);
    if (!slot)
      return Answer(printing::kExitBadArgument,
                    "o argumento não é um código de horário (um número inteiro); nada foi feito");
  } else if (argc == 4 && std::string(argv[1]) == printing::kDaySheetOption) {
    day = printing::DaySheetRequestFromArguments(argv[2], argv[3]);
    if (!day)
      return Answer(printing::kExitBadArgument,
                    "os argumentos não são um dia (dd/mm/aaaa) e um médico (código ou todos); "
                    "nada foi feito");
  } else {
    return Answer(printing::kExitBadArgument,
                  "uso: impressor <código do horário> | impressor --dia <dd/mm/aaaa> "
                  "<código do médico|todos>");
  }
  const std::string what = slot
                               ? "ficha do horário " + std::to_string(*slot)
                               : "folha do dia " + rtl::DateToStr(day->day) +
                                     (day->doctor ? " (médico " + std::to_string(*day->doctor) + ")"
                                                  : std::string(" (todos os médicos)"));
  try {
    data::Settings settings = data::ReadSettings(rtl::ExecutableFolder());
    if (auto password = PasswordFromInput()) settings.database.password = *password;
    data::UseProjectFirebirdRoot(settings.app_folder);
    const std::string& spool = settings.print_spool;
    std::filesystem::create_directories(spool);
    SweepSpool(spool, settings.print_spool_days);

    TIWUserSession session(settings);
    if (slot) {
      const auto paths = printing::RecordSheetPaths(settings.app_folder, *slot);
      const std::string pdf = spool + "/" + SpoolFileName("consulta-" + std::to_string(*slot));
      if (printing::ProduceRecordSheet(session, *slot, paths.template_file, pdf) ==
          printing::SheetOutcome::kNoSuchSlot) {
        return Answer(printing::kExitNoSuchSlot,
                      "nenhum horário com o código " + std::to_string(*slot));
      }
      return Deliver(pdf, "Ficha do horário " + std::to_string(*slot), what);
    }
    const auto paths = printing::DaySheetPaths(settings.app_folder, *day);
    const std::string stem = paths.pdf_name.substr(paths.pdf_name.rfind('/') + 1);
    const std::string pdf = spool + "/" + SpoolFileName(stem.substr(0, stem.size() - 4));
    try {
      printing::ProduceDaySheet(session, *day, paths.template_file, pdf);
    } catch (const printing::DaySheetRefused& e) {
      return Answer(printing::kExitNoSuchSlot, e.what());
    }
    return Deliver(pdf, "Folha do dia " + rtl::DateToStr(day->day), what);
  } catch (const std::exception& e) {
    const std::string why = "falha ao imprimir a " + what + ": " + e.what();
    Note(why);
    return Answer(printing::kExitFailed, why);
  }
}
