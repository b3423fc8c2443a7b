// The server's settings: every value that cannot work ends the start of the
// real server binary with a Portuguese message naming the setting and a
// non-zero exit, before anything listens; the settings' log line never
// carries the password.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/settings.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

using hosttest::Ending;
using hosttest::FreePort;
using hosttest::RunProgram;

// Every test starts from this environment and changes at most one variable. The password is a
// marker that the output is later searched for, and the port comes from FreePort so that a start
// that wrongly goes on cannot collide with another server.
std::map<std::string, std::string> BaseEnvironment() {
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/bin:/bin"},
      {"CLINIC_ADDRESS", "127.0.0.1"},
      {"CLINIC_PORT", std::to_string(FreePort())},
      {"CLINIC_DB_PASSWORD", "senha-que-nao-aparece"},
  };
  // RunProgram gives the child exactly this map, so the Firebird location must be copied in
  // explicitly or the server would not see it.
  if (const char* fb = std::getenv("FIREBIRD")) env["FIREBIRD"] = fb;
  return env;
}

// One case of the parameterized suite: the variable to set and the value that must end the start.
// Both point to string literals in the instantiation table.
struct BadSetting {
  const char* variable;
  const char* value;
};

class BadSettings : public ::testing::TestWithParam<BadSetting> {};

// The test passes only if the binary ended by itself. If it was still running at the time limit,
// it accepted the value and began serving, which fails the ASSERT.
TEST_P(BadSettings, EndTheStartNamingTheSetting) {
  const BadSetting bad = GetParam();
  std::map<std::string, std::string> env = BaseEnvironment();
  // This replaces the base value when the variable is already set there (CLINIC_PORT,
  // CLINIC_ADDRESS) and adds it otherwise.
  env[bad.variable] = bad.value;
  const Ending e = RunProgram(AGENDA_SERVER_EXE, env);
  ASSERT_TRUE(e.ended) << "the server started with " << bad.variable << "=" << bad.value << ":\n"
                       << e.output;
  EXPECT_NE(e.exit_code, 0) << e.output;
  EXPECT_NE(e.output.find("Configuração inválida"), std::string::npos) << e.output;
  EXPECT_NE(e.output.find(bad.variable), std::string::npos) << e.output;
  EXPECT_EQ(e.output.find("ouvindo"), std::string::npos) << e.output;
  // The password must stay out even of the error output of a failed start.
  EXPECT_EQ(e.output.find("senha-que-nao-aparece"), std::string::npos) << e.output;
}

// The values cover zero, negatives, fractions, words, a trailing space, out-of-range numbers,
// malformed addresses and host lists, and non-boolean flags.
INSTANTIATE_TEST_SUITE_P(
    Server, BadSettings,
    ::testing::Values(
        BadSetting{"CLINIC_PORT", "70000"}, BadSetting{"CLINIC_PORT", "65536"},
        BadSetting{"CLINIC_PORT", "0"}, BadSetting{"CLINIC_PORT", "-1"},
        BadSetting{"CLINIC_PORT", "porta"}, BadSetting{"CLINIC_PORT", "80 "},
        BadSetting{"CLINIC_SESSION_TIMEOUT", "0"}, BadSetting{"CLINIC_SESSION_TIMEOUT", "-10"},
        BadSetting{"CLINIC_SESSION_TIMEOUT", "1.5"}, BadSetting{"CLINIC_SESSION_TIMEOUT", "dez"},
        BadSetting{"CLINIC_SESSION_TIMEOUT", "99999999999"},
        BadSetting{"CLINIC_SESSION_TIMEOUT_SECONDS", "0"},
        BadSetting{"CLINIC_SESSION_TIMEOUT_SECONDS", "2x"}, BadSetting{"CLINIC_DB_WAIT_LIMIT", "0"},
        BadSetting{"CLINIC_DB_WAIT_LIMIT", "3601"}, BadSetting{"CLINIC_DB_WAIT_LIMIT", "dez"},
        BadSetting{"CLINIC_ADDRESS", "servidor da clínica"},
        BadSetting{"CLINIC_ADDRESS", "300.1.1.1"}, BadSetting{"CLINIC_MAX_SESSIONS", "0"},
        BadSetting{"CLINIC_MAX_SESSIONS", "muitas"},
        BadSetting{"CLINIC_MAX_SESSIONS_PER_ADDRESS", "-3"},
        BadSetting{"CLINIC_PRINT_SPOOL_DAYS", "0"}, BadSetting{"CLINIC_PRINT_SPOOL_DAYS", "-7"},
        BadSetting{"CLINIC_PRINT_SPOOL_DAYS", "sete"}, BadSetting{"CLINIC_MAX_LIVE_STREAMS", "0"},
        BadSetting{"CLINIC_MAX_LIVE_STREAMS_PER_SESSION", "dez"},
        BadSetting{"CLINIC_MAX_CONNECTIONS_PER_ADDRESS", "0"},
        BadSetting{"CLINIC_HOSTS", "agenda clinica"}, BadSetting{"CLINIC_HOSTS", "a,,b"},
        BadSetting{"CLINIC_HOSTS", "http://agenda/"}, BadSetting{"CLINIC_HTTPS", "2"},
        BadSetting{"CLINIC_HTTPS", "sim"}),
    // Readable names in CTest: "3_CLINIC_PORT_menos_1" rather than the bytes.
    [](const ::testing::TestParamInfo<BadSetting>& info) {
      // Test names may hold only letters, digits and underscores. The index prefix keeps names
      // distinct when two values map to the same text, for example "0" under different variables.
      std::string name = std::to_string(info.index) + "_" + info.param.variable + "_";
      for (const char* c = info.param.value; *c; ++c) {
        if (*c == '-')
          name += "menos_";
        else
          name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      }
      return name;
    });

// A copy of the server in an application folder without Templates: the
// pages could not be drawn, so the start ends naming the folder.
TEST(ServerStart, AnUnreadableTemplateFolderEndsTheStart) {
  // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a literal.
  char pattern[] = "/tmp/agenda-settings-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  fs::copy_file(AGENDA_SERVER_EXE, folder / "agenda-server");
  const Ending e = RunProgram((folder / "agenda-server").string(), BaseEnvironment());
  // The folder is removed before the assertions, so an ASSERT that returns early does not leave it
  // behind.
  fs::remove_all(folder);
  ASSERT_TRUE(e.ended) << e.output;
  EXPECT_NE(e.exit_code, 0) << e.output;
  EXPECT_NE(e.output.find("Configuração inválida"), std::string::npos) << e.output;
  // The message must carry the full Templates path beside the copied binary, not just the word.
  EXPECT_NE(e.output.find((folder / "Templates").string()), std::string::npos) << e.output;
}

// The log line names every setting but the password.
TEST(ServerSettings, TheLogLineNeverCarriesThePassword) {
  data::Settings s;
  s.app_folder = "/opt/agenda";
  s.address = "127.0.0.1";
  s.port = 3070;
  s.session_timeout_minutes = 10;
  s.session_timeout_seconds = 600;
  // The database settings are given in the order path, user, password.
  s.database = {"/srv/dados.fdb", "recepcao", "segredo-da-clinica"};
  s.printer_program = "/opt/agenda/impressor";
  s.print_spool = "/opt/agenda/spool";
  const std::string line = data::DescribeSettings(s);
  EXPECT_EQ(line.find("segredo-da-clinica"), std::string::npos) << line;
  for (const char* part : {"3070", "127.0.0.1", "/srv/dados.fdb", "recepcao",
                           "/opt/agenda/impressor", "/opt/agenda/spool", "/opt/agenda"})
    EXPECT_NE(line.find(part), std::string::npos) << part << " missing from " << line;
}

// CLINIC_HOSTS in the form the server compares a Host with; unset, the
// machine's own names and addresses and the loopback ones.
TEST(ServerSettings, HostsAreReadInTheFormOfAHostHeader) {
  struct Case {
    const char* value;
    std::vector<std::string> hosts;
  };
  // In the first case the value is lowercased, the port is dropped, spaces are trimmed, "::1" is
  // bracketed and the trailing dot is removed. The last item then equals the first, so four items
  // give three hosts.
  const Case cases[] = {
      {"Agenda.Clinica.com.br:443, 192.168.0.10 ,::1,agenda.clinica.com.br.",
       {"agenda.clinica.com.br", "192.168.0.10", "[::1]"}},
      {"[fe80::1]:3070", {"[fe80::1]"}},
      {"localhost", {"localhost"}},
  };
  for (const Case& c : cases) {
    // ReadSettings reads the process environment, so each case sets the variable with overwrite
    // before reading.
    setenv("CLINIC_HOSTS", c.value, 1);
    EXPECT_EQ(data::ReadSettings("/opt/agenda").hosts, c.hosts) << c.value;
  }
  // Unsetting the variable exercises the default list and keeps the variable from leaking into
  // later tests in this process.
  unsetenv("CLINIC_HOSTS");
  const std::vector<std::string> hosts = data::ReadSettings("/opt/agenda").hosts;
  // The zeroed buffer and the size minus one keep the name terminated even if gethostname
  // truncates it.
  char name[256] = {};
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  std::string own = name;
  // The own name is lowercased because, as the first case shows, hosts are kept in lowercase.
  for (char& ch : own) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const std::string& expected :
       {std::string("localhost"), std::string("127.0.0.1"), std::string("[::1]"), own})
    EXPECT_NE(std::find(hosts.begin(), hosts.end(), expected), hosts.end())
        << expected << " missing from the default hosts";
  // https is false when CLINIC_HTTPS is unset and true for "1". The variable is unset again
  // afterwards.
  EXPECT_FALSE(data::ReadSettings("/opt/agenda").https);
  setenv("CLINIC_HTTPS", "1", 1);
  EXPECT_TRUE(data::ReadSettings("/opt/agenda").https);
  unsetenv("CLINIC_HTTPS");
}

}  // namespace
