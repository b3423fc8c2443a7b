// The shared printing pieces that need no database: slot codes from outside
// text, paths, the statement's text, and starting programs without a shell.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "printing/record_sheet.h"
#include "printing_layout/record_sheet_layout.h"
#include "printing/run_program.h"
#include "run_tool.h"

namespace {

TEST(SlotCode, OnlyWholeNumbersBecomeCodes) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"12", 12},        {"0", 0},           {"+7", 7},          {"-3", -3},          {"2147483647", 2147483647},
      {"EDCOD", {}},     {"", {}},           {" 12", {}},        {"12 ", {}},         {"12a", {}},
      {"1 OR 1=1", {}},  {"1;DROP", {}},     {"2147483648", {}}, {"0x10", {}},        {"1.5", {}},
      {"+", {}},         {"-", {}},          {"١٢", {}},         {"12\n", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(printing::SlotCodeFromText(text), expected) << text;
}

TEST(SheetPaths, ComposedUnderTheApplicationFolder) {
  for (const char* app : {"/srv/clinica", "/srv/clinica/"}) {
    const auto p = printing::RecordSheetPaths(app, 42);
    EXPECT_EQ(p.pdf_folder, "/srv/clinica/wwwroot/pdf");
    EXPECT_EQ(p.template_file, "/srv/clinica/files/relatorios/prontuario.rtm");
    EXPECT_EQ(p.pdf_name, "/pdf/consulta-42.pdf");
    EXPECT_EQ(p.pdf_file, "/srv/clinica/wwwroot/pdf/consulta-42.pdf");
  }
  EXPECT_STREQ(printing::kNotFoundPdfName, "/pdf/404.pdf");
}

TEST(RecordSheetStatement, NineLinesWithTheSlotBoundAndAnEmptyAgeWithoutBirthDate) {
  const auto& lines = printing::RecordSheetStatement();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0].rfind("SELECT hr.*, a.data, m.nome medico, c.descricao convenio, p.*, t.descricao tipo, ", 0), 0u);
  EXPECT_NE(lines[0].find("CASE WHEN P.datanasc IS NULL THEN NULL ELSE CAST(((current_date - P.datanasc) / 365) "
                          "as INTEGER) END IDADE"),
            std::string::npos);
  EXPECT_EQ(lines[0].find("coalesce"), std::string::npos);
  EXPECT_NE(lines[0].find("CD.NOME CIDADE, UF.SIGLA UF  FROM horasagendamento HR"), std::string::npos);
  EXPECT_EQ(lines[1], " join agendamento a on a.codagendamento=hr.codagendamento");
  EXPECT_EQ(lines[2], "LEFT join medicos m on m.codmedico=a.codmedico");
  EXPECT_EQ(lines[3], "LEFT join convenios c on c.codconvenio=hr.codconvenio");
  EXPECT_EQ(lines[4], "LEFT join tipoatendimento t on t.codtipoatendimento=hr.codtipoatendimento");
  EXPECT_EQ(lines[5], "LEFT join pacientes p on p.codpaciente=hr.codpaciente");
  EXPECT_EQ(lines[6], "LEFT JOIN CIDADES CD ON CD.CODCIDADE=P.CODCIDADE");
  EXPECT_EQ(lines[7], "LEFT JOIN UF ON UF.CODUF=CD.CODUF");
  EXPECT_EQ(lines[8], "where codhoraagendamento=:CODHORAAGENDAMENTO");
}

TEST(RunProgram, ArgumentsReachTheProgramAsTheyAre) {
  const auto r = printing::RunProgram({"printf", "%s|", "a b", "$(id)", "; rm -rf /", "'\""});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "a b|$(id)|; rm -rf /|'\"|");
  const auto missing = printing::RunProgram({"/nonexistent/program"});
  EXPECT_FALSE(missing.started);
  const auto failing = printing::RunProgram({"sh", "-c", "echo oops >&2; exit 3"});
  EXPECT_EQ(failing.exit_code, 3);
  EXPECT_EQ(failing.err, "oops\n");
}

// Children of this process that have ended but were not collected.
int Zombies() {
  int count = 0;
  const std::string me = std::to_string(getpid());
  DIR* proc = opendir("/proc");
  while (dirent* e = readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid == me && state == "Z") ++count;
  }
  closedir(proc);
  return count;
}

TEST(StartDetached, StartsWithOneArgumentDoesNotWaitAndLeavesNoZombie) {
  report_test::TempDir dir;
  const std::string script = dir / "impressor";
  const std::string record = dir / "argv.txt";
  const std::string go = dir / "go";
  {
    // The program waits (up to 20 s) for a file the test makes only after
    // StartDetached has returned: a caller that waited would see "waited".
    std::ofstream out(script);
    out << "#!/bin/sh\nn=0\nwhile [ ! -f '" << go << "' ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\n"
        << "if [ -f '" << go << "' ]; then printf '%s\\n' \"$#\" \"$@\"; else echo waited; fi > '" << record
        << ".tmp'\nmv '" << record << ".tmp' '" << record << "'\n";
  }
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  ASSERT_TRUE(printing::StartDetached({script, "12; touch /tmp/owned"}));
  std::ofstream(go) << "go";
  for (int i = 0; i < 2000 && access(record.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(record);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "1\n12; touch /tmp/owned\n");
  for (int i = 0; i < 200 && Zombies() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Zombies(), 0);
  EXPECT_FALSE(printing::StartDetached({dir / "missing-program", "1"}));
}

}  // namespace
