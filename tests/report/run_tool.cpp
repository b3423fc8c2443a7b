/*
 * RunTool starts a program found through PATH, passing the argument vector and the current
 * environment. It collects the program's standard output and error through two pipes and returns
 * them with its exit code. TempDir makes a unique folder under the system temporary folder and
 * removes it with its contents when destroyed. ListFolder returns the names of a folder's entries.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace report_test {

ToolResult RunTool(const std::vector<std::string>& argv) {
  int out_pipe[2], err_pipe[2];
  // O_CLOEXEC keeps these pipe ends out of any other program started at the same time. The dup2
  // actions still give this child its stdout and stderr.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write ends so that reads reach end of file once the child exits;
  // otherwise the read loop would never finish.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ToolResult result;
  if (rc != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    result.err = "could not start " + argv[0];
    return result;
  }
  // Both pipes are drained together, so a child that fills one pipe cannot stall while the other
  // is being read. A read that returns zero or fails closes that side.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  char buf[65536];
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  int status = 0;
  // Retries waitpid when a signal interrupts it. A child that did not exit normally reports -1.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "report-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why it writes through pattern.data().
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Uses the error_code overload so the destructor does not throw.
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace report_test
