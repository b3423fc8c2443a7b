/*
 * Runs the printing program as a child process and turns its exit status and output into a
 * PrintOutcome, then renders an outcome as a receptionist message, an operator log line or an icon
 * name. RunPrintingProgram builds the child's argv, environment and standard input from the
 * settings and maps what rtl::RunProgram reports. OutcomeMessage, OperatorLine and OutcomeIcon
 * depend only on the outcome they are given, and the print queue's workers call OperatorLine on
 * each finished print.
 */
#include "printing/printing_program.h"

#include <cstdlib>
#include <string>

#include "rtl/process.h"

namespace printing {
namespace {

std::string FirstLine(const std::string& text) {
  // Keeps the text up to the first newline (all of it when there is none) and strips trailing
  // carriage returns and spaces: "HP_01 \r\nnext" gives "HP_01".
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

}  // namespace

std::vector<std::string> ChildEnvironment(const data::Settings& settings) {
  std::vector<std::string> env = {
      "CLINIC_DB=" + settings.database.location,
      "CLINIC_DB_USER=" + settings.database.user,
      "CLINIC_PRINT_SPOOL=" + settings.print_spool,
      "CLINIC_PRINT_SPOOL_DAYS=" + std::to_string(settings.print_spool_days),
  };
  for (const char* name :
       {"PATH", "HOME", "LANG", "LC_ALL", "TZ", "TMPDIR", "FIREBIRD", "FIREBIRD_TMP",
        "FIREBIRD_LOCK", "FONTCONFIG_FILE", "FONTCONFIG_PATH", "CUPS_SERVER"}) {
    // The system's own variables as they are now (FIREBIRD may have been set
    // at start, see data::UseProjectFirebirdRoot); none of them is a secret.
    if (const char* value = std::getenv(name); value && *value)
      env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

PrintOutcome RunPrintingProgram(const data::Settings& settings, int slot) {
  return RunPrintingProgram(settings, std::vector<std::string>{std::to_string(slot)});
}

PrintOutcome RunPrintingProgram(const data::Settings& settings,
                                const std::vector<std::string>& arguments) {
  rtl::ProgramOptions options;
  // The password goes to the child as one line on its standard input; ChildEnvironment puts no
  // password in its environment.
  options.input = settings.database.password + "\n";
  options.environment = ChildEnvironment(settings);
  options.time_limit = kPrintingProgramLimit;
  std::vector<std::string> argv{settings.printer_program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const rtl::ProgramResult r = rtl::RunProgram(argv, options);
  PrintOutcome outcome;
  if (!r.started) {
    outcome.kind = PrintOutcome::Kind::kNotStarted;
    outcome.detail = settings.printer_program;
    return outcome;
  }
  if (r.timed_out) {
    outcome.kind = PrintOutcome::Kind::kTimedOut;
    outcome.detail = settings.printer_program;
    return outcome;
  }
  outcome.detail = FirstLine(r.out);
  // The kind starts as kFailed, so any exit code other than printed, spooled and no such slot
  // stays a failure, kExitFailed and kExitBadArgument included.
  switch (r.exit_code) {
    case kExitPrinted: outcome.kind = PrintOutcome::Kind::kPrinted; break;
    case kExitSpooled: outcome.kind = PrintOutcome::Kind::kSpooled; break;
    case kExitNoSuchSlot: outcome.kind = PrintOutcome::Kind::kNoSuchSlot; break;
    default:
      // Detail falls back from stdout's first line to stderr's, then to a message with the code:
      // exit 1 with empty stdout and stderr "sem papel" gives detail "sem papel".
      if (outcome.detail.empty()) outcome.detail = FirstLine(r.err);
      if (outcome.detail.empty())
        outcome.detail =
            "o programa de impressão terminou com o código " + std::to_string(r.exit_code);
      break;
  }
  return outcome;
}

std::string OutcomeMessage(const PrintOutcome& o, PrintedSheet sheet) {
  using Kind = PrintOutcome::Kind;
  const bool day = sheet == PrintedSheet::kDaySheet;
  const std::string noun = day ? "folha do dia" : "ficha";
  switch (o.kind) {
    case Kind::kPrinted:
      return (day ? "Folha do dia" : "Ficha") + std::string(" enviada para a impressora ") +
             o.detail;
    case Kind::kSpooled:
      return "Nenhuma impressora configurada: a " + noun +
             " NÃO foi impressa e ficou na fila de impressão, guardada no computador servidor da "
             "clínica. Avise o responsável pelo computador da clínica para imprimi-la de lá.";
    case Kind::kNoSuchSlot:
      // For a day sheet the program's line names what was looked for, so it is shown; a record
      // sheet gets a fixed message.
      return day ? o.detail + "; nada foi impresso."
                 : "Este agendamento não existe mais; nada foi impresso.";
    case Kind::kAlreadyPending:
      return "Esta " + noun + " já está sendo enviada para a impressora; aguarde.";
    case Kind::kStillQueued:
      return "A " + noun +
             " está na fila de impressão e será enviada assim que a impressora estiver "
             "livre.";
    case Kind::kNotStarted:
      return "Não foi possível iniciar o programa de impressão (" + o.detail +
             "). Avise o responsável pelo computador da clínica.";
    case Kind::kTimedOut:
      return "A impressora não respondeu em " +
             std::to_string(kPrintingProgramLimit.count()) + " segundos e o envio da " + noun +
             " foi cancelado: nada foi impresso. Confira se a impressora está ligada e envie de "
             "novo.";
    case Kind::kOwnerLeft:
      return "A " + noun + " não foi enviada: a sessão que pediu a impressão terminou.";
    // kFailed breaks out to the generic message below, which appends the program's detail.
    case Kind::kFailed: break;
  }
  return "Não foi possível imprimir a " + noun + ": " + o.detail;
}

std::string OperatorLine(const PrintOutcome& o, const std::string& what) {
  using Kind = PrintOutcome::Kind;
  const std::string print = "Impressão " + what + ": ";
  switch (o.kind) {
    case Kind::kSpooled: return print + "sem impressora configurada, ficou em " + o.detail;
    case Kind::kTimedOut:
      return print + "o programa de impressão (" + o.detail + ") não terminou em " +
             std::to_string(kPrintingProgramLimit.count()) + " s e foi encerrado";
    case Kind::kOwnerLeft: return print + "não iniciada, a sessão que a pediu terminou";
    case Kind::kNotStarted: return print + "o programa de impressão não iniciou (" + o.detail + ")";
    case Kind::kFailed: return print + "falhou: " + o.detail;
    // Printed, no such slot, already pending and still queued give "", which the queue's worker
    // takes as nothing to log.
    default: return {};
  }
}

const char* OutcomeIcon(const PrintOutcome& outcome) {
  using Kind = PrintOutcome::Kind;
  if (outcome.kind == Kind::kPrinted) return "success";
  if (outcome.kind == Kind::kFailed || outcome.kind == Kind::kNotStarted ||
      outcome.kind == Kind::kTimedOut)
    return "error";
  // Spooled, no such slot, already pending, still queued and owner left all give a warning.
  return "warning";
}

}  // namespace printing
