// The run-time library's process helpers: owned descriptors, and programs
// started from an argument vector without a shell, with nothing of ours
// inherited but what they are given.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rtl/process.h"
#include "rtl/unique_fd.h"

namespace {

// A fresh folder under the test's temporary folder, removed with its contents.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = testing::TempDir() + "rtl-process-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

bool IsOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, OwnsOneDescriptorAndHandsItOver) {
  int raw[2];
  ASSERT_EQ(pipe(raw), 0);
  rtl::UniqueFd a(raw[0]);
  {
    rtl::UniqueFd b(raw[1]);
    rtl::UniqueFd c(std::move(b));
    EXPECT_FALSE(b.valid());
    EXPECT_EQ(c.get(), raw[1]);
  }
  EXPECT_FALSE(IsOpen(raw[1]));  // closed once, by the last owner
  EXPECT_TRUE(IsOpen(raw[0]));

  const int released = a.release();
  EXPECT_FALSE(a.valid());
  EXPECT_TRUE(IsOpen(released));
  a.reset(released);
  errno = ENOENT;
  a.reset();  // closing keeps errno for a caller still reading it
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(IsOpen(released));
  EXPECT_FALSE(a.close());  // nothing open: as close(-1)
  EXPECT_EQ(errno, EBADF);
}

TEST(RunProgram, ArgumentsReachTheProgramAsTheyAre) {
  const auto r = rtl::RunProgram({"printf", "%s|", "a b", "$(id)", "; rm -rf /", "'\""});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "a b|$(id)|; rm -rf /|'\"|");
  const auto missing = rtl::RunProgram({"/nonexistent/program"});
  EXPECT_FALSE(missing.started);
  const auto failing = rtl::RunProgram({"sh", "-c", "echo oops >&2; exit 3"});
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
  const ScratchFolder dir;
  const std::string script = dir / "impressor";
  const std::string record = dir / "argv.txt";
  const std::string go = dir / "go";
  {
    // The program waits (up to 20 s) for a file the test makes only after
    // StartDetached has returned: a caller that waited would see "waited".
    std::ofstream out(script);
    out << "#!/bin/sh\nn=0\nwhile [ ! -f '" << go
        << "' ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\n"
        << "if [ -f '" << go << "' ]; then printf '%s\\n' \"$#\" \"$@\"; else echo waited; fi > '"
        << record << ".tmp'\nmv '" << record << ".tmp' '" << record << "'\n";
  }
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  ASSERT_TRUE(rtl::StartDetached({script, "12; touch /tmp/owned"}));
  std::ofstream(go) << "go";
  for (int i = 0; i < 2000 && access(record.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(record);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "1\n12; touch /tmp/owned\n");
  for (int i = 0; i < 200 && Zombies() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Zombies(), 0);
  EXPECT_FALSE(rtl::StartDetached({dir / "missing-program", "1"}));
}

TEST(RunProgram, InputErrorsJoinedAndEnvironment) {
  rtl::ProgramOptions options;
  options.input = "linha 1\nlinha 2\n";
  options.error_into_output = true;
  const auto joined = rtl::RunProgram({"sh", "-c", "cat; echo erro >&2"}, options);
  EXPECT_EQ(joined.exit_code, 0);
  EXPECT_EQ(joined.out, "linha 1\nlinha 2\nerro\n");
  EXPECT_EQ(joined.err, "");

  const auto no_input = rtl::RunProgram({"cat"});
  EXPECT_EQ(no_input.exit_code, 0);
  EXPECT_EQ(no_input.out, "");  // /dev/null, not the test's own input

  setenv("RTL_PROCESS_TEST", "herdado", 1);
  EXPECT_EQ(rtl::RunProgram({"sh", "-c", "echo \"$RTL_PROCESS_TEST\""}).out, "herdado\n");
  rtl::ProgramOptions only_a;
  only_a.environment = std::vector<std::string>{"A=1"};
  const auto given = rtl::RunProgram({"sh", "-c", "echo \"$RTL_PROCESS_TEST|$A\""}, only_a);
  EXPECT_EQ(given.out, "|1\n");
  unsetenv("RTL_PROCESS_TEST");
}

TEST(RunProgram, AProgramStillRunningAtTheTimeLimitIsKilled) {
  rtl::ProgramOptions options;
  options.time_limit = std::chrono::milliseconds(300);
  const auto slow = rtl::RunProgram({"sh", "-c", "echo antes; exec sleep 30"}, options);
  EXPECT_TRUE(slow.started);
  EXPECT_TRUE(slow.timed_out);
  EXPECT_EQ(slow.exit_code, -1);
  EXPECT_EQ(slow.out, "antes\n");  // what it wrote before is kept

  options.time_limit = std::chrono::seconds(30);
  const auto quick = rtl::RunProgram({"sh", "-c", "exit 3"}, options);
  EXPECT_FALSE(quick.timed_out);
  EXPECT_EQ(quick.exit_code, 3);
}

TEST(RunProgram, NoDescriptorAboveTwoReachesTheProgram) {
  // Opened without close-on-exec, as a library might leave one.
  const ScratchFolder dir;
  rtl::UniqueFd leak(open((dir / "aberto").c_str(), O_WRONLY | O_CREAT, 0600));
  ASSERT_TRUE(leak.valid());
  ASSERT_GT(leak.get(), 2);
  const std::string fd = std::to_string(leak.get());
  const auto r = rtl::RunProgram(
      {"sh", "-c", "if [ -e /proc/$$/fd/" + fd + " ]; then echo aberto; else echo fechado; fi"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "fechado\n");
}

}  // namespace
