#include "rtl/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "rtl/unique_fd.h"

extern char** environ;

namespace rtl {
namespace {

std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (const auto& t : texts) out.push_back(const_cast<char*>(t.c_str()));
  out.push_back(nullptr);
  return out;
}

// The file actions of one start, destroyed with the object.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Starts argv with the given file actions, after which every descriptor above
// 2 is closed. Returns the child's pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv, FileActions& actions,
            const Environment& environment) {
  posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
  auto args = Pointers(argv);
  std::vector<char*> env;
  if (environment) env = Pointers(*environment);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(),
                              environment ? env.data() : environ);
  return rc == 0 ? pid : -1;
}

int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Pipe {
  UniqueFd read, write;
};

bool MakePipe(Pipe& p) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read.reset(fds[0]);
  p.write.reset(fds[1]);
  return true;
}

// The input text in an anonymous in-memory file, read from its start. A file
// rather than a pipe: a program that never reads its input cannot block us.
UniqueFd InputFile(const std::string& input) {
  UniqueFd fd(memfd_create("input", MFD_CLOEXEC));
  if (!fd.valid()) return fd;
  std::string_view rest = input;
  while (!rest.empty()) {
    const ssize_t n = write(fd.get(), rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return UniqueFd();
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  if (lseek(fd.get(), 0, SEEK_SET) != 0) return UniqueFd();
  return fd;
}

// Reads both pipes to their ends, whichever the program writes first. False
// when `limit` (if not zero) passes first.
bool Drain(Pipe* pipes[2], std::string* sinks[2], std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd fds[2];
  int open_fds = 0;
  for (int i = 0; i < 2; ++i) {
    fds[i] = {pipes[i] ? pipes[i]->read.get() : -1, POLLIN, 0};
    if (fds[i].fd >= 0) ++open_fds;
  }
  char buf[65536];
  while (open_fds > 0) {
    int wait_ms = -1;
    if (limit.count() > 0) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      wait_ms = static_cast<int>(left.count());
    }
    const int ready = poll(fds, 2, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        pipes[i]->read.reset();
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  return true;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options) {
  ProgramResult result;
  if (argv.empty()) return result;
  Pipe out, err;
  if (!MakePipe(out)) return result;
  if (!options.error_into_output && !MakePipe(err)) return result;
  UniqueFd input;
  if (!options.input.empty()) {
    input = InputFile(options.input);
    if (!input.valid()) return result;
  }
  FileActions actions;
  if (input.valid())
    posix_spawn_file_actions_adddup2(actions.get(), input.get(), 0);
  else
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), 1);
  posix_spawn_file_actions_adddup2(actions.get(),
                                   (options.error_into_output ? out : err).write.get(), 2);
  const pid_t pid = Spawn(argv, actions, options.environment);
  // The child holds its own copies; ours must go so the pipes end with it.
  out.write.reset();
  err.write.reset();
  input.reset();
  if (pid < 0) return result;
  result.started = true;
  Pipe* pipes[2] = {&out, options.error_into_output ? nullptr : &err};
  std::string* sinks[2] = {&result.out, &result.err};
  if (!Drain(pipes, sinks, options.time_limit)) {
    kill(pid, SIGKILL);
    result.timed_out = true;
  }
  result.exit_code = Reap(pid);
  return result;
}

bool StartDetached(const std::vector<std::string>& argv, const Environment& environment) {
  if (argv.empty()) return false;
  FileActions actions;
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  const pid_t pid = Spawn(argv, actions, environment);
  if (pid < 0) return false;
  // Collects the exit status so the finished program leaves no zombie.
  std::thread([pid] { Reap(pid); }).detach();
  return true;
}

}  // namespace rtl
