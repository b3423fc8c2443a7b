// Starting other programs from an argument vector, never through a shell,
// so no text that reaches the arguments can change what runs.
//
// RunProgram runs a program to its end and returns its exit code with what it
// wrote (the printing program uses it for lpstat and lp). StartDetached starts
// a program and returns at once; a waiter thread collects its exit so no
// zombie remains, and nobody else waits for it (the agenda page's
// send-to-printer button). Both look the program up in PATH when its name has
// no "/". Any thread may call them.
#pragma once

#include <string>
#include <vector>

namespace printing {

struct ProgramResult {
  bool started = false;
  int exit_code = -1;  // -1 when it did not end normally
  std::string out;     // standard output
  std::string err;     // standard error
};

ProgramResult RunProgram(const std::vector<std::string>& argv);

// Returns false when the program could not be started.
bool StartDetached(const std::vector<std::string>& argv);

}  // namespace printing
