// Runs a command-line tool (pdfinfo, pdffonts, qpdf, pdftotext, ...) from an
// argument vector, without a shell, and returns its exit code and output.
// For tests only; one call per thread at a time is fine (no shared state).
#pragma once

#include <string>
#include <vector>

namespace report_test {

struct ToolResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

ToolResult RunTool(const std::vector<std::string>& argv);

// A fresh folder under the system's temporary folder, removed with its
// contents when the object dies.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The names of the files in a folder (no "." or "..").
std::vector<std::string> ListFolder(const std::string& path);

}  // namespace report_test
