// The exceptions of the report engine.
//
// Every failure of the engine (a missing or malformed layout file, a bad
// device setting, a field the data pipeline does not have, cairo or the file
// system refusing to write) is thrown as report::Error, whose message is meant
// for the operator or the receptionist: it says what failed and names the file
// involved. LayoutFileError adds the file and the line of a layout file.
// Thread-safe: plain values.
#pragma once

#include <stdexcept>
#include <string>

namespace report {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A layout file that cannot be read or understood; the message names the file
// and, when the fault lies in a line, the line number (first line = 1).
class LayoutFileError : public Error {
 public:
  LayoutFileError(std::string file, int line, const std::string& what);

  const std::string& file() const { return file_; }
  int line() const { return line_; }  // 0 when the file as a whole is at fault

 private:
  std::string file_;
  int line_;
};

}  // namespace report
