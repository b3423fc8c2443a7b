// The server's settings: every value that cannot work ends the start of the
// real server binary with a Portuguese message naming the setting and a
// non-zero exit, before anything listens; the settings' log line never
// carries the password.
#include <gtest/gtest.h>

#include <cctype>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/settings.h"

namespace {

namespace fs = std::filesystem;

struct Ending {
  bool ended = false;  // false: still running after the wait, then killed
  int exit_code = -1;
  std::string output;  // standard output and standard error
};

// Runs program with exactly the environment env, waiting up to 20 seconds.
Ending RunProgram(const std::string& program, const std::map<std::string, std::string>& env) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::vector<std::string> texts;
  for (const auto& [name, value] : env) texts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& t : texts) envp.push_back(t.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  Ending e;
  if (spawned != 0) {
    close(fds[0]);
    throw std::runtime_error("could not start " + program);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) {
      e.ended = true;
      break;
    }
    e.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (!e.ended) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (e.ended && WIFEXITED(status)) e.exit_code = WEXITSTATUS(status);
  return e;
}

// A port nobody listens on now, so a start that wrongly goes on never
// collides with another test's server.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
  close(s);
  return ntohs(a.sin_port);
}

std::map<std::string, std::string> BaseEnvironment() {
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/bin:/bin"},
      {"CLINIC_ADDRESS", "127.0.0.1"},
      {"CLINIC_PORT", std::to_string(FreePort())},
      {"CLINIC_DB_PASSWORD", "senha-que-nao-aparece"},
  };
  if (const char* fb = std::getenv("FIREBIRD")) env["FIREBIRD"] = fb;
  return env;
}

struct BadSetting {
  const char* variable;
  const char* value;
};

class BadSettings : public ::testing::TestWithParam<BadSetting> {};

TEST_P(BadSettings, EndTheStartNamingTheSetting) {
  const BadSetting bad = GetParam();
  std::map<std::string, std::string> env = BaseEnvironment();
  env[bad.variable] = bad.value;
  const Ending e = RunProgram(AGENDA_SERVER_EXE, env);
  ASSERT_TRUE(e.ended) << "the server started with " << bad.variable << "=" << bad.value << ":\n"
                       << e.output;
  EXPECT_NE(e.exit_code, 0) << e.output;
  EXPECT_NE(e.output.find("Configuração inválida"), std::string::npos) << e.output;
  EXPECT_NE(e.output.find(bad.variable), std::string::npos) << e.output;
  EXPECT_EQ(e.output.find("ouvindo"), std::string::npos) << e.output;
  EXPECT_EQ(e.output.find("senha-que-nao-aparece"), std::string::npos) << e.output;
}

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
        BadSetting{"CLINIC_PRINT_SPOOL_DAYS", "sete"}),
    // Readable names in CTest: "3_CLINIC_PORT_menos_1" rather than the bytes.
    [](const ::testing::TestParamInfo<BadSetting>& info) {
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
  char pattern[] = "/tmp/agenda-settings-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  fs::copy_file(AGENDA_SERVER_EXE, folder / "agenda-server");
  const Ending e = RunProgram((folder / "agenda-server").string(), BaseEnvironment());
  fs::remove_all(folder);
  ASSERT_TRUE(e.ended) << e.output;
  EXPECT_NE(e.exit_code, 0) << e.output;
  EXPECT_NE(e.output.find("Configuração inválida"), std::string::npos) << e.output;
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
  s.database = {"/srv/dados.fdb", "recepcao", "segredo-da-clinica"};
  s.printer_program = "/opt/agenda/impressor";
  s.print_spool = "/opt/agenda/spool";
  const std::string line = data::DescribeSettings(s);
  EXPECT_EQ(line.find("segredo-da-clinica"), std::string::npos) << line;
  for (const char* part : {"3070", "127.0.0.1", "/srv/dados.fdb", "recepcao",
                           "/opt/agenda/impressor", "/opt/agenda/spool", "/opt/agenda"})
    EXPECT_NE(line.find(part), std::string::npos) << part << " missing from " << line;
}

}  // namespace
