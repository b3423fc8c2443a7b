// impressor <slot code>
//
// The printing program the server starts for "send to printer": it renders
// the record sheet of one time slot with the same engine and template as the
// server and queues it on the default CUPS printer with lp; when no default
// printer is set up (or lp refuses the job) the sheet stays in the spool
// folder (CLINIC_PRINT_SPOOL). It reads the server's settings once at start
// (data/settings.h: CLINIC_DB, CLINIC_DB_USER, CLINIC_DB_PASSWORD, ...),
// opens the database with them and says what it did on standard output,
// failures on standard error.
// Exit codes: 0 printed or spooled, 1 failure (bad settings too), 2 bad
// argument, 3 no such slot.
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "data/settings.h"
#include "data/user_session.h"
#include "printing/record_sheet.h"
#include "rtl/executable_folder.h"
#include "rtl/process.h"

namespace {

void Log(const std::string& line) {
  std::printf("impressor: %s\n", line.c_str());
  std::fflush(stdout);
}

void LogError(const std::string& line) {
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

// consulta-<slot>-<yyyymmdd-hhmmss>-<pid>.pdf: one file per job, so a sheet
// waiting in the spool is never overwritten by the next one.
std::string SpoolFileName(int slot) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  return "consulta-" + std::to_string(slot) + "-" + stamp + "-" + std::to_string(getpid()) + ".pdf";
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    LogError("uso: impressor <código do horário>");
    return 2;
  }
  const std::optional<int> slot = printing::SlotCodeFromText(argv[1]);
  if (!slot) {
    LogError("o argumento não é um código de horário (um número inteiro); nada foi feito");
    return 2;
  }
  try {
    const data::Settings settings = data::ReadSettings(rtl::ExecutableFolder());
    data::UseProjectFirebirdRoot(settings.app_folder);
    const auto paths = printing::RecordSheetPaths(settings.app_folder, *slot);
    const std::string& spool = settings.print_spool;
    std::filesystem::create_directories(spool);
    const std::string pdf = spool + "/" + SpoolFileName(*slot);

    TIWUserSession session(settings);
    if (printing::ProduceRecordSheet(session, *slot, paths.template_file, pdf) ==
        printing::SheetOutcome::kNoSuchSlot) {
      Log("nenhum horário com o código " + std::to_string(*slot) + "; nada foi impresso");
      return 3;
    }

    const std::optional<std::string> printer = DefaultPrinter();
    if (!printer) {
      Log("sem impressora padrão; ficha do horário " + std::to_string(*slot) + " gravada em " +
          pdf);
      return 0;
    }
    const auto lp = rtl::RunProgram(
        {"lp", "-d", *printer, "-t", "Ficha do horário " + std::to_string(*slot), "--", pdf});
    if (!lp.started || lp.exit_code != 0) {
      LogError("a impressora " + *printer + " recusou a ficha (" +
               (lp.started ? Trim(lp.err) : std::string("lp não encontrado")) + ")");
      Log("ficha do horário " + std::to_string(*slot) + " guardada em " + pdf);
      return 1;
    }
    std::error_code ec;
    std::filesystem::remove(pdf, ec);  // CUPS keeps its own copy of the job
    Log("ficha do horário " + std::to_string(*slot) + " enviada à impressora " + *printer + " (" +
        Trim(lp.out) + ")");
    return 0;
  } catch (const std::exception& e) {
    LogError(std::string("falha ao imprimir a ficha do horário ") + std::to_string(*slot) + ": " +
             e.what());
    return 1;
  }
}
