// tests/host/run_program.h: running the real server binary from a test and
// reading what it writes (header-only, for the tests of this folder).
//
// RunProgram starts program with exactly the environment env (an argument
// vector, no shell, through rtl::RunProgram), collects its standard output
// and error, and returns when it ends or at the time limit, when it is
// killed (a server that started and serves: ended is then false).
// FreePort gives a loopback port nobody listens on now. Call from the test's
// thread.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/process.h"

namespace hosttest {

struct Ending {
  bool ended = false;  // false: still running at the time limit, then killed
  int exit_code = -1;
  std::string output;  // standard output and standard error
};

inline Ending RunProgram(const std::string& program, const std::map<std::string, std::string>& env,
                         std::chrono::seconds limit = std::chrono::seconds(20)) {
  std::vector<std::string> texts;
  for (const auto& [name, value] : env) texts.push_back(name + "=" + value);
  rtl::ProgramOptions options;
  options.error_into_output = true;
  options.environment = texts;
  options.time_limit = limit;
  const rtl::ProgramResult r = rtl::RunProgram({program}, options);
  if (!r.started) throw std::runtime_error("could not start " + program);
  return {!r.timed_out, r.exit_code, r.out};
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
