// rtl/process.h: starting other programs from an argument vector, never
// through a shell, so no text that reaches the arguments can change what runs.
//
// RunProgram runs a program to its end and returns its exit code with what it
// wrote on standard output and standard error. StartDetached starts a program
// and returns at once; a waiter thread collects its exit so no zombie
// remains, and nobody else waits for it. Both look the program up in PATH
// when its name has no "/". The program reads its standard input from
// /dev/null (RunProgram: or from the input text given) and inherits no other
// descriptor of this process: those above 2 are closed in the child. Its
// environment is this process's unless the caller gives the whole list.
// Any thread may call them; they share no state.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace rtl {

// "NAME=value" entries; nothing means this process's own environment.
using Environment = std::optional<std::vector<std::string>>;

struct ProgramOptions {
  std::string input;               // standard input; empty: none (/dev/null)
  bool error_into_output = false;  // standard error joins `out`, in the order written
  Environment environment;
  std::chrono::milliseconds time_limit{0};  // 0: wait for the program's end
};

struct ProgramResult {
  bool started = false;
  int exit_code = -1;  // -1 when it did not start or did not end normally
  std::string out;     // standard output
  std::string err;     // standard error (empty with error_into_output)
  bool timed_out = false;  // killed at the time limit (exit_code is then -1)
};

ProgramResult RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {});

// Standard output and error are this process's. False when the program could
// not be started.
bool StartDetached(const std::vector<std::string>& argv,
                   const Environment& environment = std::nullopt);

}  // namespace rtl
