// The printing program as the server starts it, with a slow stand-in
// printer: while it runs, its open descriptors are only 0-2 (not the
// server's listening socket, files or pipes), its environment holds only the
// variables it uses (no password), the password arrives on its input, and
// its exit status and line become the outcome.
#include "printing/printing_program.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Kind = printing::PrintOutcome::Kind;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PrintingProgramStart : public ::testing::Test {
 protected:
  PrintingProgramStart() {
    std::string pattern = testing::TempDir() + "printing-program-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so the string's buffer must be writable; throwing here
    // stops the test before any settings point at a folder that does not exist.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    settings_.app_folder = dir_;
    settings_.database = {"/srv/dados.fdb", "recepcao", "segredo-da-clinica"};
    settings_.printer_program = SLOW_PRINTER_EXE;
    settings_.print_spool = dir_;
  }
  // The error_code overload keeps a failed cleanup from throwing out of the destructor.
  ~PrintingProgramStart() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string dir_;
  data::Settings settings_;
};

TEST_F(PrintingProgramStart, TheChildHoldsNothingOfTheServers) {
  // What a server holds and a careless start would pass on: a listening
  // socket and a file opened without close-on-exec, a secret in the
  // environment.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is left at zero, so the kernel picks a free loopback port.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  // Opened without O_CLOEXEC, so this descriptor survives exec unless the start closes it.
  const int file = ::open((dir_ + "/dados.fdb").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  ::setenv("CLINIC_DB_PASSWORD", "segredo-da-clinica", 1);
  ::setenv("OUTRA_COISA_DO_SERVIDOR", "x", 1);

  // RunPrintingProgram blocks until the child ends, so it runs on another thread while this one
  // inspects the live child through /proc.
  auto outcome =
      std::async(std::launch::async, [&] { return printing::RunPrintingProgram(settings_, 1); });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Waits up to 10 seconds for the pid file; the child must still be running when its /proc
  // entries are read.
  while (!fs::exists(dir_ + "/pid") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  const std::string pid = ReadFile(dir_ + "/pid");
  ASSERT_FALSE(pid.empty()) << "the stand-in printer did not start";

  std::set<std::string> fds;
  // Each entry under /proc/<pid>/fd is one open descriptor. Anything beyond 0, 1 and 2, such as
  // the listener or the file, would show up here.
  for (const auto& e : fs::directory_iterator("/proc/" + pid + "/fd"))
    fds.insert(e.path().filename().string());
  EXPECT_EQ(fds, (std::set<std::string>{"0", "1", "2"}));

  const std::string environ = ReadFile("/proc/" + pid + "/environ");
  const std::set<std::string> allowed = {"CLINIC_DB",
                                         "CLINIC_DB_USER",
                                         "CLINIC_PRINT_SPOOL",
                                         "CLINIC_PRINT_SPOOL_DAYS",
                                         "PATH",
                                         "HOME",
                                         "LANG",
                                         "LC_ALL",
                                         "TZ",
                                         "TMPDIR",
                                         "FIREBIRD",
                                         "FIREBIRD_TMP",
                                         "FIREBIRD_LOCK",
                                         "FONTCONFIG_FILE",
                                         "FONTCONFIG_PATH",
                                         "CUPS_SERVER"};
  std::stringstream entries(environ);
  std::set<std::string> names;
  // The environ file holds NAME=VALUE entries separated by NUL bytes; only the part before the
  // first '=' is kept.
  for (std::string entry; std::getline(entries, entry, '\0');)
    names.insert(entry.substr(0, entry.find('=')));
  for (const auto& name : names) EXPECT_TRUE(allowed.count(name)) << name << " was passed on";
  EXPECT_TRUE(names.count("CLINIC_DB"));
  // The allow-list catches variable names; this search catches the secret under any name or in any
  // value.
  EXPECT_EQ(environ.find("segredo"), std::string::npos);

  // get() waits for the child to exit, so the checks below see its final outcome.
  const printing::PrintOutcome o = outcome.get();
  EXPECT_EQ(o.kind, Kind::kPrinted);
  EXPECT_EQ(o.detail, "PDF-Teste");
  EXPECT_EQ(ReadFile(dir_ + "/password"), "segredo-da-clinica");
  ::close(listener);
  ::close(file);
  ::unsetenv("CLINIC_DB_PASSWORD");
  ::unsetenv("OUTRA_COISA_DO_SERVIDOR");
}

TEST_F(PrintingProgramStart, ExitStatusAndLineBecomeTheOutcome) {
  struct Case {
    int slot;
    Kind kind;
    std::string detail;
  };
  for (const Case& c :
       {Case{1, Kind::kPrinted, "PDF-Teste"}, Case{2, Kind::kSpooled, dir_ + "/consulta-2.pdf"},
        Case{3, Kind::kFailed, "sem papel"}}) {
    const printing::PrintOutcome o = printing::RunPrintingProgram(settings_, c.slot);
    EXPECT_EQ(o.kind, c.kind) << c.slot;
    EXPECT_EQ(o.detail, c.detail) << c.slot;
  }
  // A program path that does not exist must give kNotStarted, with the path named in the detail.
  settings_.printer_program = dir_ + "/nao-existe";
  const printing::PrintOutcome missing = printing::RunPrintingProgram(settings_, 1);
  EXPECT_EQ(missing.kind, Kind::kNotStarted);
  EXPECT_NE(missing.detail.find("nao-existe"), std::string::npos) << missing.detail;
}

}  // namespace
