/*
 * TempDir creates a unique report-test-XXXXXX folder under the system temporary folder, throwing
 * if mkdtemp fails, and removes it recursively when destroyed. ListFolder returns each entry's
 * file name.
 */
#include "test_folder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace report_test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "report-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path))
    names.push_back(e.path().filename().string());
  return names;
}

}  // namespace report_test
