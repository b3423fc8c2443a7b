// Running the printing program for "send to printer" and reading its answer.
//
// The program is the settings' printer_program (CLINIC_PRINTER_PROGRAM,
// default <app folder>/impressor) with the slot code as its only argument,
// or, for a day sheet, "--dia", the day (dd/mm/yyyy) and the doctor's code
// or "todos" (printing/day_sheet.h).
// It gets nothing of the server's but what it uses: descriptors 0-2 only
// (rtl::RunProgram closes the rest), an environment made of the few
// variables it reads (ChildEnvironment; no password), and the database
// password as the one line of its standard input. It answers with its exit
// status (the kExit codes below) and one line on standard output: the
// printer's name, the spool file, or what failed. Both sides use this file.
// A program that has not ended within kPrintingProgramLimit is ended
// (killed) and its print told as not done (kTimedOut).
// Any thread may call RunPrintingProgram; it waits for the program's end or
// the limit.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "data/settings.h"

namespace printing {

inline constexpr int kExitPrinted = 0;      // line: the printer's name
inline constexpr int kExitFailed = 1;       // line: what failed
inline constexpr int kExitBadArgument = 2;  // line: the usage
inline constexpr int kExitNoSuchSlot = 3;   // line: what was looked for (slot or doctor)
inline constexpr int kExitSpooled = 4;      // no printer set up; line: the spool file

// How long the printing program may run before it is ended.
inline constexpr std::chrono::seconds kPrintingProgramLimit{20};

struct PrintOutcome {
  enum class Kind {
    kPrinted,
    kSpooled,
    kNoSuchSlot,
    kFailed,
    kAlreadyPending,
    kStillQueued,
    kNotStarted,
    kTimedOut,  // ended at kPrintingProgramLimit
    kOwnerLeft  // not started: its receptionist's session had ended
  };
  Kind kind = Kind::kFailed;
  std::string detail;  // the program's line (printer, spool file, failure)
};

// The environment the printing program gets: the settings it reads
// (CLINIC_DB, CLINIC_DB_USER, CLINIC_PRINT_SPOOL, CLINIC_PRINT_SPOOL_DAYS)
// and, from this process's environment when set, PATH, HOME, LANG, LC_ALL,
// TZ, TMPDIR, FIREBIRD, FIREBIRD_TMP, FIREBIRD_LOCK, FONTCONFIG_FILE,
// FONTCONFIG_PATH and CUPS_SERVER. Never the password.
std::vector<std::string> ChildEnvironment(const data::Settings& settings);

// Runs the printing program for the slot and reads its outcome.
PrintOutcome RunPrintingProgram(const data::Settings& settings, int slot);
// The same with the program's arguments given (the day sheet's, say).
PrintOutcome RunPrintingProgram(const data::Settings& settings,
                                const std::vector<std::string>& arguments);

// What was sent: an appointment's record sheet or a day sheet.
enum class PrintedSheet { kRecordSheet, kDaySheet };

// The message the receptionist sees for an outcome. It names no folder or
// file of the server (a spooled sheet's file goes to the operator's log,
// OperatorLine).
std::string OutcomeMessage(const PrintOutcome& outcome,
                           PrintedSheet sheet = PrintedSheet::kRecordSheet);

// The operator's log line for an outcome the operator acts on (a sheet left
// in the spool, a program ended at the limit or not started, a failure),
// naming the print `what`; "" for the others.
std::string OperatorLine(const PrintOutcome& outcome, const std::string& what);

// The SweetAlert icon of an outcome: "success", "error" or "warning".
const char* OutcomeIcon(const PrintOutcome& outcome);

}  // namespace printing
