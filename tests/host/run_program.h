// tests/host/run_program.h: running the real server binary from a test and
// reading what it writes (header-only, for the tests of this folder).
//
// RunProgram starts program with exactly the environment env (an argument
// vector, no shell), collects its standard output and error, and returns
// when it ends, after 20 seconds, or, when `until` is not empty, as soon as
// its output contains `until` (a server that started: it is then stopped
// with SIGTERM). A program still running at the end is killed. Call from
// the test's thread.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace hosttest {

struct Ending {
  bool ended = false;  // false: still running after the wait, then stopped
  int exit_code = -1;
  std::string output;  // standard output and standard error
};

inline Ending RunProgram(const std::string& program, const std::map<std::string, std::string>& env,
                         const std::string& until = "") {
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
  bool seen = false;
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
    if (!until.empty() && e.output.find(until) != std::string::npos) {
      seen = true;
      break;
    }
  }
  close(fds[0]);
  if (!e.ended) kill(pid, seen ? SIGTERM : SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (e.ended && WIFEXITED(status)) e.exit_code = WEXITSTATUS(status);
  return e;
}

// A port nobody listens on now, so a start that wrongly goes on never
// collides with another test's server.
inline int FreePort() {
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

}  // namespace hosttest
