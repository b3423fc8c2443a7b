// The day sheet from a real embedded Firebird database: which appointments it
// lists, in which order, with which state, age and phone, for one doctor or
// all, and the file names it is written under.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "data/day_appointments.h"
#include "data/UserSessionUnit.h"
#include "pdf_check.h"
#include "printing/day_sheet.h"
#include "printing_layout/day_sheet_layout.h"
#include "report/layout_file.h"
#include "rtl/process.h"
#include "test_database.h"
#include "test_folder.h"

namespace {

namespace fs = std::filesystem;

// Builds an application folder with the day-sheet template in files/relatorios and an empty
// wwwroot/pdf, then a test database extended with the rows below, and a session opened on that
// database.
class DaySheetFromDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(app_ / "files/relatorios");
    fs::create_directories(app_ / "wwwroot/pdf");
    // Written to the path DaySheetPaths gives as template_file, so ProduceDaySheet reads the
    // built-in layout.
    report::WriteLayoutFile(printing::DaySheetLayout(), app_ / "files/relatorios/agendadia.rtm");
    database_ = std::make_unique<testdb::TestDatabase>();
    // 15/01/2030: doctor 1 has slot 1 (MARIA, 09:00, "MC") and the free slot
    // 2; add a later and an earlier appointment, one of doctor 2, and one of
    // doctor 2 on another day.
    database_->Exec(
        "UPDATE PACIENTES SET FONE = '1133334444', CELULAR = '(11) 95667-1063' "
        "WHERE CODPACIENTE = 1");
    // The only appointment with a plan, a kind, state "chegou" and a note, so one line checks all
    // of them.
    database_->Exec(
        "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, "
        "CODPACIENTE, CODCONVENIO, CODTIPOATENDIMENTO, HORA, SITUACAO, ESTADO, OBS) "
        "VALUES (3, 1, 2, 3, 2, '11:30', 'MC', 'chegou', 'Trazer exames')");
    // 08:15 is earlier than MARIA's 09:00 but has a higher code, so the sheet must sort by time,
    // not by code.
    database_->Exec(
        "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, "
        "CODPACIENTE, HORA, SITUACAO) VALUES (4, 1, 3, '08:15', 'MC')");
    database_->Exec(
        "INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) "
        "VALUES (2, 2, '2030-01-15')");
    // 07:40 is earlier than every time of doctor 1, yet it must print after them, which shows
    // grouping by doctor comes before time order.
    database_->Exec(
        "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, "
        "CODPACIENTE, CODCONVENIO, HORA, SITUACAO) VALUES (5, 2, 3, 2, '07:40', 'MC')");
    database_->Exec(
        "INSERT INTO AGENDAMENTO (CODAGENDAMENTO, CODMEDICO, DATA) "
        "VALUES (3, 2, '2030-01-16')");
    // Same doctor, next day: it must not appear on the 15th.
    database_->Exec(
        "INSERT INTO HORASAGENDAMENTO (CODHORAAGENDAMENTO, CODAGENDAMENTO, "
        "CODPACIENTE, HORA, SITUACAO) VALUES (6, 3, 2, '09:00', 'MC')");
    session_ = std::make_unique<TIWUserSession>(database_->Path(), database_->User(),
                                                database_->Password());
  }

  // Each call also runs qpdf --check on the produced file, so every printed sheet must be a valid
  // PDF.
  std::string Print(const std::string& day, std::optional<int> doctor) {
    const auto request = printing::DaySheetRequestFrom(day, doctor);
    EXPECT_TRUE(request.has_value());
    const auto paths = printing::DaySheetPaths(app_.path(), *request);
    printing::ProduceDaySheet(*session_, *request, paths.template_file, paths.pdf_file);
    const auto check = rtl::RunProgram({"qpdf", "--check", paths.pdf_file});
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    return report_test::LayoutText(paths.pdf_file);
  }

  report_test::TempDir app_;
  std::unique_ptr<testdb::TestDatabase> database_;
  std::unique_ptr<TIWUserSession> session_;
};

// The line of the text that holds `what`.
std::string LineWith(const std::string& text, const std::string& what) {
  // rfind gives npos when no newline precedes the match, and npos + 1 wraps to 0, the start of the
  // text. A missing newline after the match makes substr take the rest of the text.
  const size_t at = text.find(what);
  if (at == std::string::npos) return std::string();
  const size_t start = text.rfind('\n', at) + 1;
  return text.substr(start, text.find('\n', at) - start);
}

TEST_F(DaySheetFromDatabase, AllDoctorsListsBookedTimesPerDoctorInOrder) {
  const std::string text = Print("15/01/2030", std::nullopt);
  EXPECT_NE(text.find("CLÍNICA TESTE"), std::string::npos) << text;
  EXPECT_NE(text.find("Agenda do dia 15/01/2030 (terça-feira) - todos os médicos"),
            std::string::npos)
      << text;
  // Doctors by name; each doctor's appointments by time; the free 10:00 and
  // the other day's appointment are not listed.
  const size_t antonio = text.find("DR. ANTÔNIO TESTE"),
               beatriz = text.find("DRA. BEATRIZ D'AVILA");
  const size_t t0815 = text.find("08:15"), t0900 = text.find("09:00"), t1130 = text.find("11:30"),
               t0740 = text.find("07:40");
  // Asserted first because npos is the largest size_t and would make the order checks below
  // meaningless.
  for (size_t at : {antonio, beatriz, t0815, t0900, t1130, t0740})
    ASSERT_NE(at, std::string::npos) << text;
  EXPECT_LT(antonio, t0815);
  EXPECT_LT(t0815, t0900);
  EXPECT_LT(t0900, t1130);
  EXPECT_LT(t1130, beatriz);
  EXPECT_LT(beatriz, t0740);
  EXPECT_EQ(text.find("10:00"), std::string::npos) << text;
  EXPECT_EQ(text.find("16/01"), std::string::npos) << text;

  // Time, patient, age on the day, phones, plan, kind, state.
  const std::string maria = LineWith(text, "MARIA D'AVILA");
  // The stored code "MC" prints as "Marcada", and the two phones are joined with " / ".
  EXPECT_TRUE(std::regex_search(
      maria,
      std::regex(
          R"(09:00\s+MARIA D'AVILA\s+49\s+1133334444 / \(11\) 95667-1063\s+UNIMED\s+CONSULTA\s+Marcada)")))
      << maria;
  const std::string joao = LineWith(text, "JOÃO DA SILVA");
  EXPECT_TRUE(
      std::regex_search(joao, std::regex(R"(11:30\s+JOÃO DA SILVA\s+PARTICULAR\s+RETORNO\s+Chegou\s+Trazer exames)")))
      << "the state and the note of the appointment\n"
      << joao;
  EXPECT_TRUE(std::regex_search(LineWith(text, "07:40"), std::regex(R"(ANA SOUZA\s+29\s+AMIL)")))
      << text;
}

TEST_F(DaySheetFromDatabase, OneDoctorOnlyAndUnknownDoctorRefused) {
  const std::string text = Print("15/01/2030", 2);
  EXPECT_NE(text.find("Agenda do dia 15/01/2030 (terça-feira) - DRA. BEATRIZ D'AVILA"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("07:40"), std::string::npos) << text;
  EXPECT_EQ(text.find("MARIA"), std::string::npos) << text;

  // Doctor 99 still makes a valid request. The refusal comes only from ProduceDaySheet, and it
  // must leave no PDF behind.
  const auto request = printing::DaySheetRequestFrom("15/01/2030", 99);
  const auto paths = printing::DaySheetPaths(app_.path(), *request);
  EXPECT_THROW(printing::ProduceDaySheet(*session_, *request, paths.template_file, paths.pdf_file),
               printing::DaySheetRefused);
  EXPECT_FALSE(fs::exists(paths.pdf_file));
}

// No appointment exists on 20/01/2030, for all doctors or for doctor 1.
TEST_F(DaySheetFromDatabase, EmptyDaySaysSo) {
  const std::string all = Print("20/01/2030", std::nullopt);
  EXPECT_NE(all.find("Todos os médicos"), std::string::npos) << all;
  EXPECT_NE(all.find("Nenhuma consulta marcada neste dia."), std::string::npos) << all;
  const std::string one = Print("20/01/2030", 1);
  EXPECT_NE(one.find("Nenhuma consulta marcada neste dia."), std::string::npos) << one;
}

TEST(DaySheetRequest, DatesAndFileNames) {
  // An impossible calendar date, an empty string, one-digit day and month, and a path-like string
  // are all refused.
  EXPECT_FALSE(printing::DaySheetRequestFrom("31/02/2030", std::nullopt));
  EXPECT_FALSE(printing::DaySheetRequestFrom("", std::nullopt));
  EXPECT_FALSE(printing::DaySheetRequestFrom("1/1/2030", std::nullopt));
  EXPECT_FALSE(printing::DaySheetRequestFrom("../../etc", std::nullopt));
  const auto all = printing::DaySheetRequestFrom("05/03/2030", std::nullopt);
  ASSERT_TRUE(all);
  const auto p = printing::DaySheetPaths("/app/", *all);
  EXPECT_EQ(p.pdf_name, "/pdf/dia-2030-03-05-todos.pdf");
  EXPECT_EQ(p.pdf_file, "/app/wwwroot/pdf/dia-2030-03-05-todos.pdf");
  EXPECT_EQ(p.template_file, "/app/files/relatorios/agendadia.rtm");
  EXPECT_EQ(
      printing::DaySheetPaths("/app", *printing::DaySheetRequestFrom("05/03/2030", 12)).pdf_name,
      "/pdf/dia-2030-03-05-12.pdf");
}

TEST(DaySheetState, StoredCodesAsPrinted) {
  const std::pair<const char*, const char*> cases[] = {{"MC", "Marcada"},
                                                       {"", "Marcada"},
                                                       {"marcada", "Marcada"},
                                                       {"chegou", "Chegou"},
                                                       {"atendimento", "Em atendimento"},
                                                       {"finalizada", "Finalizada"},
                                                       {"faltou", "Faltou"},
                                                       {"desmarcada", "Desmarcada"},
                                                       {"XY", "XY"}};
  // Empty and "MC" both print as "Marcada", and an unknown code such as "XY" prints unchanged.
  for (const auto& [stored, shown] : cases) EXPECT_EQ(data::StateLabel(stored), shown) << stored;
}

}  // namespace
