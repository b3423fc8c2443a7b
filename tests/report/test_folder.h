// Scratch folders for the report tests: a fresh temporary folder removed with
// its contents, and the names of the files in a folder. Programs the tests
// run (pdfinfo, pdffonts, qpdf, pdftotext, ...) start through rtl::RunProgram.
// For tests only; one call per thread at a time is fine (no shared state).
#pragma once

#include <string>
#include <vector>

namespace report_test {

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
