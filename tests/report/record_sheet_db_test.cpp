// The record sheet of a time slot from a real embedded Firebird database:
// the shared piece the print handler uses, and the printing program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "data/UserSessionUnit.h"
#include "pdf_check.h"
#include "printing/printing_program.h"
#include "printing/record_sheet.h"
#include "printing_layout/record_sheet_layout.h"
#include "report/error.h"
#include "report/layout_file.h"
#include "rtl/process.h"
#include "test_folder.h"
#include "test_database.h"

namespace {

namespace fs = std::filesystem;

// An application folder of the test's own: the template file (and, for the
// printing program, a copy of the program) in their deployed places.
struct AppFolder {
  // The test's own temporary root, so tests never share a template or a PDF folder.
  report_test::TempDir dir;
  // Builds the deployed folder layout, then writes the template from the layout built in code, so
  // these tests do not depend on the checked-in .rtm file.
  AppFolder() {
    fs::create_directories(dir / "files/relatorios");
    fs::create_directories(dir / "wwwroot/pdf");
    report::WriteLayoutFile(printing::RecordSheetLayout(), dir / "files/relatorios/prontuario.rtm");
  }
  // Tests take their template, PDF file and PDF folder from RecordSheetPaths under this root
  // rather than building the paths themselves.
  printing::SheetPaths Paths(int slot) const {
    return printing::RecordSheetPaths(dir.path(), slot);
  }
};

// A fresh test database for every test, so the UPDATEs some tests make never reach another test.
class RecordSheetFromDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database comes first because the session is opened with its path, user and password.
    database_ = std::make_unique<testdb::TestDatabase>();
    session_ = std::make_unique<TIWUserSession>(database_->Path(), database_->User(),
                                                database_->Password());
  }
  // Produces the slot's sheet at the fixture's paths, expects kWritten and returns the text read
  // back from the PDF. The check is EXPECT rather than ASSERT, so a bad outcome is reported and
  // the PDF is still read.
  std::string Print(int slot) {
    const auto p = app_.Paths(slot);
    EXPECT_EQ(printing::ProduceRecordSheet(*session_, slot, p.template_file, p.pdf_file),
              printing::SheetOutcome::kWritten);
    return report_test::LayoutText(p.pdf_file);
  }
  std::unique_ptr<testdb::TestDatabase> database_;
  std::unique_ptr<TIWUserSession> session_;
  AppFolder app_;
};

TEST_F(RecordSheetFromDatabase, PrintsTheSlotsPatientAndAppointment) {
  const std::string text = Print(1);
  // The expected age is computed by the database from today's date (whole days divided by 365), so
  // the expectation moves with the calendar instead of being fixed.
  const std::string age = std::to_string(database_->Scalar(
      "SELECT CAST(((current_date - DATE '1980-05-10') / 365) AS INTEGER) FROM RDB$DATABASE"));
  // The apostrophe and the accented letters check that quoted and non-ASCII values reach the PDF
  // intact.
  for (const char* s : {"MARIA D'AVILA", "UNIMED", "SÃO PAULO", "10/05/1980", "15/01/2030"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  // The \b keeps a shorter age from matching the start of a longer number, as 4 would inside 45.
  EXPECT_TRUE(std::regex_search(text, std::regex("Idade\\s+" + age + "\\b"))) << text;
  // HORA is printed with the format h:nn, so the time appears as 9:00, without a leading zero.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(as:\s+9:00\b)"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Estado\s+SP\b)"))) << text;
  // The document's title is the sheet's name, with the patient's.
  const auto info = rtl::RunProgram({"pdfinfo", app_.Paths(1).pdf_file});
  EXPECT_TRUE(std::regex_search(info.out,
                                std::regex(R"((^|\n)Title:\s+Ficha do paciente - MARIA D'AVILA\n)")))
      << info.out;
  // The pipeline closed the query when the report was done.
  EXPECT_FALSE(session_->QRelMaster.Active());
  // The code went in as a parameter, not as text.
  EXPECT_EQ(session_->QRelMaster.SQL.Count(), 9);
  // The query text has 9 lines and the last one filters on a named parameter, so the slot number
  // never appears inside the SQL text.
  EXPECT_EQ(session_->QRelMaster.SQL[8], "where codhoraagendamento=:CODHORAAGENDAMENTO");
}

TEST_F(RecordSheetFromDatabase, SlotWithoutPatientPrintsCaptionsDateAndTimeButNoAge) {
  // Slot 2 has no patient, so only the appointment's own date and time have values.
  const std::string text = Print(2);
  EXPECT_NE(text.find("15/01/2030"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(as:\s+10:00\b)"))) << text;
  // Idade followed directly by a line break means the age field printed nothing.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Idade\s*\n)"))) << "an age was printed:\n"
                                                                    << text;
  // Only captions, the date and the time: no patient value, no age.
  const auto captions = report_test::RecordSheetCaptionWords();
  // Every word on the page must be a caption word, the date or the time; any patient value that
  // got printed fails here.
  for (const auto& w : report_test::PageWords(app_.Paths(2).pdf_file))
    EXPECT_TRUE(captions.count(w.text) || w.text == "15/01/2030" || w.text == "10:00") << w.text;
}

TEST_F(RecordSheetFromDatabase, PatientWithoutBirthDatePrintsAnEmptyAge) {
  // Points slot 1 at patient 2, who has no birth date.
  database_->Exec("UPDATE HORASAGENDAMENTO SET CODPACIENTE=2 WHERE CODHORAAGENDAMENTO=1");
  const std::string text = Print(1);
  EXPECT_NE(text.find("JOÃO DA SILVA"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Idade\s*\n)"))) << "an age was printed:\n"
                                                                    << text;
}

// Two prints of the same slot must read the data again rather than reuse the first result.
TEST_F(RecordSheetFromDatabase, EachPrintShowsTheCurrentData) {
  EXPECT_NE(Print(1).find("MARIA D'AVILA"), std::string::npos);
  database_->Exec("UPDATE PACIENTES SET NOME='MARIA DE SOUZA' WHERE CODPACIENTE=1");
  const std::string again = Print(1);
  EXPECT_NE(again.find("MARIA DE SOUZA"), std::string::npos) << again;
  EXPECT_EQ(again.find("MARIA D'AVILA"), std::string::npos) << again;
  // The second print replaces consulta-1.pdf instead of adding a second file.
  EXPECT_EQ(report_test::ListFolder(app_.dir / "wwwroot/pdf"),
            std::vector<std::string>{"consulta-1.pdf"});
}

TEST_F(RecordSheetFromDatabase, UnknownSlotWritesNothing) {
  const auto p = app_.Paths(999);
  // An unknown slot is an outcome, not an exception, and no PDF is created.
  EXPECT_EQ(printing::ProduceRecordSheet(*session_, 999, p.template_file, p.pdf_file),
            printing::SheetOutcome::kNoSuchSlot);
  EXPECT_TRUE(report_test::ListFolder(app_.dir / "wwwroot/pdf").empty());
}

TEST_F(RecordSheetFromDatabase, MissingTemplateIsAnErrorNamingTheFileNotAPrintFailure) {
  const auto p = app_.Paths(1);
  fs::remove(p.template_file);
  // PrintFailed is caught first, so the test also fails if the template error is thrown as, or
  // derived from, a print failure.
  try {
    printing::ProduceRecordSheet(*session_, 1, p.template_file, p.pdf_file);
    FAIL() << "no error";
  } catch (const printing::PrintFailed&) {
    FAIL() << "a missing template must not be caught as a print failure";
  } catch (const report::LayoutFileError& e) {
    EXPECT_NE(std::string(e.what()).find(p.template_file), std::string::npos) << e.what();
  }
  // No partial PDF may be left behind.
  EXPECT_FALSE(fs::exists(p.pdf_file));
}

TEST_F(RecordSheetFromDatabase, AReportThatCannotBeWrittenIsAPrintFailure) {
  const auto p = app_.Paths(1);
  // Without the PDF folder the report cannot be written, which must surface as PrintFailed, unlike
  // a missing template.
  fs::remove_all(p.pdf_folder);
  EXPECT_THROW(printing::ProduceRecordSheet(*session_, 1, p.template_file, p.pdf_file),
               printing::PrintFailed);
}

// ---------------------------------------------------------------- impressor

class PrintingProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    database_ = std::make_unique<testdb::TestDatabase>();
    // The built program is copied into the test's app folder, beside files/relatorios, and runs
    // from there.
    fs::copy_file(IMPRESSOR_EXE, app_.dir / "impressor");
    fs::create_directories(bin_.path());
    spool_ = app_.dir / "spool";
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The fake tools folder goes first on PATH, so the stub lpstat and lp are found before any
    // real CUPS tools.
    setenv("PATH", (bin_.path() + ":" + saved_path_).c_str(), 1);
    // The program gets its connection and spool folder from these variables.
    setenv("CLINIC_DB", database_->Path().c_str(), 1);
    setenv("CLINIC_DB_USER", database_->User().c_str(), 1);
    setenv("CLINIC_DB_PASSWORD", database_->Password().c_str(), 1);
    setenv("CLINIC_PRINT_SPOOL", spool_.c_str(), 1);
  }
  // The environment is process-wide, so PATH is restored and the variables are removed to keep
  // them out of later tests.
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    for (const char* v :
         {"CLINIC_DB", "CLINIC_DB_USER", "CLINIC_DB_PASSWORD", "CLINIC_PRINT_SPOOL"})
      unsetenv(v);
  }
  // A stand-in for a CUPS tool in the test's PATH.
  void FakeTool(const std::string& name, const std::string& body) {
    // Each stub is a shell script; mode 0755 makes it executable for RunProgram.
    const std::string path = bin_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
  }
  rtl::ProgramResult Run(const std::string& arg) {
    return rtl::RunProgram({app_.dir / "impressor", arg});
  }
  std::vector<std::string> Spooled() {
    // Before the program's first run the spool folder may not exist, which counts as an empty
    // spool.
    return fs::exists(spool_) ? report_test::ListFolder(spool_) : std::vector<std::string>{};
  }

  std::unique_ptr<testdb::TestDatabase> database_;
  AppFolder app_;
  report_test::TempDir bin_;
  std::string spool_, saved_path_;
};

TEST_F(PrintingProgram, WithoutADefaultPrinterTheSheetGoesToTheSpool) {
  // No default printer is reported; the lp stub writes an error and exits with 9, so any call to
  // it shows up in the exit code and stderr.
  FakeTool("lpstat", "echo 'no system default destination'");
  FakeTool("lp", "echo lp must not run >&2; exit 9");
  const auto r = Run("1");
  EXPECT_EQ(r.exit_code, printing::kExitSpooled) << r.out << r.err;
  const auto files = Spooled();
  ASSERT_EQ(files.size(), 1u);
  // Spool names have the form consulta-<slot>-<8 digits>-<6 digits>-<number>.pdf.
  EXPECT_TRUE(std::regex_match(files[0], std::regex(R"(consulta-1-\d{8}-\d{6}-\d+\.pdf)")))
      << files[0];
  // The answer is the spool file alone; the operator's note goes to stderr.
  EXPECT_EQ(r.out, spool_ + "/" + files[0] + "\n");
  EXPECT_NE(r.err.find("sem impressora padrão"), std::string::npos) << r.err;
  // The database password must never be echoed on stdout.
  EXPECT_EQ(r.out.find(database_->Password()), std::string::npos);
  const std::string text = report_test::LayoutText(spool_ + "/" + files[0]);
  EXPECT_NE(text.find("MARIA D'AVILA"), std::string::npos) << text;
}

TEST_F(PrintingProgram, WithADefaultPrinterTheSheetIsQueuedWithLp) {
  const std::string got = bin_ / "received.pdf", args = bin_ / "args.txt";
  FakeTool("lpstat", "echo 'system default destination: Consultorio'");
  // The lp stub writes its arguments one per line, copies its last argument (the spooled file) to
  // received.pdf and prints a request id like the real tool.
  FakeTool("lp", "printf '%s\\n' \"$@\" > '" + args + "'\nfor last; do :; done\ncp \"$last\" '" +
                     got + "'\necho 'request id is Consultorio-7 (1 file(s))'");
  const auto r = Run("1");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  std::ifstream in(args);
  std::stringstream argv;
  argv << in.rdbuf();
  // Expected arguments: -d with the printer, -t with the job title, then -- so the file path can
  // never be read as an option.
  EXPECT_TRUE(
      std::regex_match(argv.str(), std::regex("-d\nConsultorio\n-t\nFicha do horário 1\n--\n" +
                                              spool_ + R"(/consulta-1-\d{8}-\d{6}-\d+\.pdf\n)")))
      << argv.str();
  EXPECT_NE(report_test::LayoutText(got).find("MARIA D'AVILA"), std::string::npos);
  // After lp succeeds the sheet is removed from the spool.
  EXPECT_TRUE(Spooled().empty());     // CUPS holds the job now
  EXPECT_EQ(r.out, "Consultorio\n");  // the answer: the printer's name
  EXPECT_NE(
      r.err.find("enviada à impressora Consultorio (request id is Consultorio-7 (1 file(s)))"),
      std::string::npos)
      << r.err;
}

TEST_F(PrintingProgram, ARefusedJobStaysInTheSpool) {
  FakeTool("lpstat", "echo 'system default destination: Consultorio'");
  // lp refuses the job: the program exits with 1, passes lp's stderr on, and keeps the sheet in
  // the spool.
  FakeTool("lp", "echo 'lp: The printer or class does not exist.' >&2; exit 1");
  const auto r = Run("2");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("The printer or class does not exist."), std::string::npos) << r.err;
  EXPECT_EQ(Spooled().size(), 1u);
}

// The spool keeps sheets for CLINIC_PRINT_SPOOL_DAYS days (7 by default):
// each run removes the sheets older than that, and only sheets.
TEST_F(PrintingProgram, TheSpoolKeepsSheetsForTheSetNumberOfDays) {
  // No default printer, so every run spools its sheet and applies the cleanup.
  FakeTool("lpstat", "echo 'no system default destination'");
  struct Case {
    const char* days;                                // the setting; nullptr: unset (the default, 7)
    std::vector<std::pair<std::string, int>> files;  // name, age in days
    std::vector<std::string> kept;
  };
  // Default of 7: the 8-day sheet goes, the 6-day sheet stays, and the 30-day .txt stays because
  // it is not a sheet. Setting 2: the 3-day sheet goes and the 1-day one stays. Setting 30: the
  // 29-day sheet stays.
  const std::vector<Case> cases = {
      {nullptr,
       {{"consulta-5-20260101-080000-1.pdf", 8},
        {"consulta-6-20260101-080000-2.pdf", 6},
        {"anotacoes.txt", 30}},
       {"anotacoes.txt", "consulta-6-20260101-080000-2.pdf"}},
      {"2",
       {{"consulta-5-20260101-080000-1.pdf", 3}, {"consulta-6-20260101-080000-2.pdf", 1}},
       {"consulta-6-20260101-080000-2.pdf"}},
      {"30", {{"consulta-5-20260101-080000-1.pdf", 29}}, {"consulta-5-20260101-080000-1.pdf"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(spool_);
    fs::create_directories(spool_);
    for (const auto& [name, age] : c.files) {
      const fs::path file = fs::path(spool_) / name;
      // The content is not a real PDF; only the file's name and modification time matter.
      std::ofstream(file) << "%PDF velha";
      // Sets the modification time back by age whole days.
      fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24) * age);
    }
    if (c.days)
      setenv("CLINIC_PRINT_SPOOL_DAYS", c.days, 1);
    else
      unsetenv("CLINIC_PRINT_SPOOL_DAYS");
    const auto r = Run("1");
    // Removed right after the run, so the next case starts from its own setting.
    unsetenv("CLINIC_PRINT_SPOOL_DAYS");
    EXPECT_EQ(r.exit_code, printing::kExitSpooled) << r.out << r.err;
    // Left: the kept files and this run's own sheet.
    std::vector<std::string> left;
    for (const auto& name : Spooled())
      if (name.rfind("consulta-1-", 0) != 0) left.push_back(name);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.kept) << "CLINIC_PRINT_SPOOL_DAYS=" << (c.days ? c.days : "(padrão)");
  }
}

TEST_F(PrintingProgram, BadArgumentsAndUnknownSlotsPrintNothing) {
  FakeTool("lpstat", "echo 'no system default destination'");
  // Non-numeric, SQL-like, trailing-letter and empty arguments each end with exit code 2.
  for (const char* arg : {"EDCOD", "1 OR 1=1", "12a", ""}) {
    const auto r = Run(arg);
    EXPECT_EQ(r.exit_code, 2) << arg;
  }
  // No argument at all, or two arguments, are also rejected with 2.
  const auto none = rtl::RunProgram({app_.dir / "impressor"});
  EXPECT_EQ(none.exit_code, 2);
  const auto extra = rtl::RunProgram({app_.dir / "impressor", "1", "2"});
  EXPECT_EQ(extra.exit_code, 2);
  const auto unknown = Run("999");
  // An unknown slot exits with 3 and reports it on stdout, and nothing is spooled.
  EXPECT_EQ(unknown.exit_code, 3) << unknown.out << unknown.err;
  EXPECT_NE(unknown.out.find("nenhum horário com o código 999"), std::string::npos) << unknown.out;
  EXPECT_TRUE(Spooled().empty());
}

}  // namespace
