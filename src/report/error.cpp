/*
 * Builds a LayoutFileError's message from the file name, the line when it is positive, and the
 * fault, and keeps the file and line for callers.
 */
#include "report/error.h"

namespace report {
namespace {

std::string Compose(const std::string& file, int line, const std::string& what) {
  std::string msg = "Modelo de relatório " + file;
  if (line > 0) msg += ", linha " + std::to_string(line);
  return msg + ": " + what;
}

}  // namespace

LayoutFileError::LayoutFileError(std::string file, int line, const std::string& what)
    : Error(Compose(file, line, what)), file_(std::move(file)), line_(line) {}

}  // namespace report
