// clinic-setup and the shared engine mode: the tool creates the demo database
// once and leaves an existing one alone; isql-fb and gbak (other processes)
// open the file while a session of this process has it open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/UserSessionUnit.h"
#include "rtl/datetime.h"
#include "rtl/process.h"
#include "test_database.h"

namespace {

// Runs a program with an argument vector (no shell), standard error joined to
// its output.
rtl::ProgramResult RunJoined(const std::vector<std::string>& args, const std::string& input = "") {
  rtl::ProgramOptions options;
  options.input = input;
  options.error_into_output = true;
  return rtl::RunProgram(args, options);
}

}  // namespace

TEST(SetupTool, CreatesTheDemoDatabaseOnceAndSharesIt) {
  testdb::TestDatabase scratch(testdb::Fixture::kEmpty);  // sets FIREBIRD, gives a temp folder
  const std::string path = scratch.Folder() + "/app/dados/dados.fdb";
  const rtl::ProgramResult first = RunJoined({CLINIC_SETUP_EXE, "--demo", path});
  ASSERT_EQ(first.exit_code, 0) << first.out;
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(first.out.find(scratch.Password()), std::string::npos);  // never printed

  const rtl::ProgramResult again = RunJoined({CLINIC_SETUP_EXE, path});
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_NE(again.out.find("já existe"), std::string::npos) << again.out;

  // An existing database is brought up to date in place, as often as asked.
  for (int run = 0; run < 2; ++run) {
    const rtl::ProgramResult upgraded = RunJoined({CLINIC_SETUP_EXE, "--upgrade", path});
    EXPECT_EQ(upgraded.exit_code, 0) << upgraded.out;
    EXPECT_NE(upgraded.out.find("atualizado"), std::string::npos) << upgraded.out;
  }
  const rtl::ProgramResult help = RunJoined({CLINIC_SETUP_EXE, "--help"});
  EXPECT_NE(help.out.find("--upgrade"), std::string::npos) << help.out;

  TIWUserSession s(path, scratch.User(), scratch.Password());
  EXPECT_FALSE(s.QEmpresaNOMEFANTAZIA.AsString().empty());
  EXPECT_GE(s.QConvenios.RecordCount(), 4);
  EXPECT_GE(s.QTipo.RecordCount(), 3);
  EXPECT_EQ(s.QconfHORAINICIAL.AsString(), "08:00:00");
  EXPECT_EQ(s.QconfHORAFINAL.AsString(), "18:00:00");
  auto scalar = [&](const std::string& sql) {
    s.QPesquisa.Close();
    s.QPesquisa.SQL.Clear();
    s.QPesquisa.SQL.Add(sql);
    s.QPesquisa.Open();
    return s.QPesquisa.Fields(0).AsLargeInt();
  };
  EXPECT_GE(scalar("SELECT COUNT(*) FROM PACIENTES"), 200);
  EXPECT_GE(scalar("SELECT COUNT(*) FROM PACIENTES WHERE NOME LIKE '%D''AVILA%'"), 1);
  EXPECT_GE(scalar("SELECT COUNT(*) FROM PACIENTES WHERE DATANASC IS NULL"), 1);
  EXPECT_GE(scalar("SELECT COUNT(*) FROM PACIENTES WHERE CODCIDADE IS NULL"), 1);
  EXPECT_GE(scalar("SELECT COUNT(*) FROM PACIENTES WHERE CODCONVENIO IS NULL"), 1);
  EXPECT_GE(scalar("SELECT COUNT(*) FROM PACIENTES WHERE NOME SIMILAR TO '%[ÃÁÉÍÓÚÂÊÔÇÕ]%'"), 1);
  EXPECT_EQ(
      scalar("SELECT COUNT(DISTINCT TEMPOMEDIO) FROM MEDICOS WHERE TEMPOMEDIO IN (20, 30, 45)"), 3);
  EXPECT_GE(scalar("SELECT COUNT(*) FROM CIDADES C JOIN UF U ON U.CODUF = C.CODUF"), 10);
  // Appointments from two weeks ago to two weeks ahead, Sundays excepted:
  // when today is a Sunday, so are both ends, and the range is a day shorter.
  const long long today = static_cast<long long>(rtl::Date());
  const int reach = (today - 1) % 7 == 0 ? 13 : 14;  // day 1 (31/12/1899) was a Sunday
  EXPECT_EQ(scalar("SELECT MIN(DATA) - CURRENT_DATE FROM AGENDAMENTO"), -reach);
  EXPECT_EQ(scalar("SELECT MAX(DATA) - CURRENT_DATE FROM AGENDAMENTO"), reach);
  // Generators continue after the demo rows.
  s.Agendamento(1, rtl::Date() + 400);
  EXPECT_EQ(s.QAgendamentoCODAGENDAMENTO.AsLargeInt(),
            scalar("SELECT MAX(CODAGENDAMENTO) FROM AGENDAMENTO"));

  // Other processes open the same file while this session keeps it open.
  const rtl::ProgramResult isql =
      RunJoined({"isql-fb", "-q", "-ch", "UTF8", path}, "SELECT COUNT(*) AS N FROM MEDICOS;\n");
  EXPECT_EQ(isql.exit_code, 0) << isql.out;
  EXPECT_NE(isql.out.find("4"), std::string::npos) << isql.out;
  const std::string backup = scratch.Folder() + "/dados.fbk";
  const rtl::ProgramResult gbak = RunJoined({"gbak", "-b", "-g", path, backup});
  EXPECT_EQ(gbak.exit_code, 0) << gbak.out;
  EXPECT_TRUE(std::filesystem::exists(backup));
  EXPECT_GT(std::filesystem::file_size(backup), 10000u);
}
