// clinic-setup and the shared engine mode: the tool creates the demo database
// once and leaves an existing one alone; isql-fb and gbak (other processes)
// open the file while a session of this process has it open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/user_session.h"
#include "rtl/datetime.h"
#include "test_database.h"

extern char** environ;

namespace {

struct Result {
    int code = -1;
    std::string output;
};

// Runs a program with an argument vector (no shell), output to a file.
Result RunProgram(const std::vector<std::string>& args, const std::string& outFile, const std::string& input = "") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string inFile = outFile + ".in";
    std::ofstream(inFile) << input;
    posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
    pid_t pid = 0;
    Result r;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(outFile);
    std::stringstream ss;
    ss << in.rdbuf();
    r.output = ss.str();
    return r;
}

}  // namespace

TEST(SetupTool, CreatesTheDemoDatabaseOnceAndSharesIt) {
    testdb::TestDatabase scratch(testdb::Fixture::kEmpty);  // sets FIREBIRD, gives a temp folder
    const std::string path = scratch.Folder() + "/app/dados/dados.fdb";
    const Result first = RunProgram({CLINIC_SETUP_EXE, "--demo", path}, scratch.Folder() + "/setup1.txt");
    ASSERT_EQ(first.code, 0) << first.output;
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(first.output.find(scratch.Password()), std::string::npos);  // never printed

    const Result again = RunProgram({CLINIC_SETUP_EXE, path}, scratch.Folder() + "/setup2.txt");
    EXPECT_EQ(again.code, 0) << again.output;
    EXPECT_NE(again.output.find("já existe"), std::string::npos) << again.output;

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
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT TEMPOMEDIO) FROM MEDICOS WHERE TEMPOMEDIO IN (20, 30, 45)"), 3);
    EXPECT_GE(scalar("SELECT COUNT(*) FROM CIDADES C JOIN UF U ON U.CODUF = C.CODUF"), 10);
    // Appointments from two weeks ago to two weeks ahead, Sundays excepted:
    // when today is a Sunday, so are both ends, and the range is a day shorter.
    const long long today = static_cast<long long>(rtl::Date());
    const int reach = (today - 1) % 7 == 0 ? 13 : 14;  // day 1 (31/12/1899) was a Sunday
    EXPECT_EQ(scalar("SELECT MIN(DATA) - CURRENT_DATE FROM AGENDAMENTO"), -reach);
    EXPECT_EQ(scalar("SELECT MAX(DATA) - CURRENT_DATE FROM AGENDAMENTO"), reach);
    // Generators continue after the demo rows.
    s.Agendamento(1, rtl::Date() + 400);
    EXPECT_EQ(s.QAgendamentoCODAGENDAMENTO.AsLargeInt(), scalar("SELECT MAX(CODAGENDAMENTO) FROM AGENDAMENTO"));

    // Other processes open the same file while this session keeps it open.
    const Result isql = RunProgram({"isql-fb", "-q", "-ch", "UTF8", path}, scratch.Folder() + "/isql.txt",
                            "SELECT COUNT(*) AS N FROM MEDICOS;\n");
    EXPECT_EQ(isql.code, 0) << isql.output;
    EXPECT_NE(isql.output.find("4"), std::string::npos) << isql.output;
    const std::string backup = scratch.Folder() + "/dados.fbk";
    const Result gbak = RunProgram({"gbak", "-b", "-g", path, backup}, scratch.Folder() + "/gbak.txt");
    EXPECT_EQ(gbak.code, 0) << gbak.output;
    EXPECT_TRUE(std::filesystem::exists(backup));
    EXPECT_GT(std::filesystem::file_size(backup), 10000u);
}
