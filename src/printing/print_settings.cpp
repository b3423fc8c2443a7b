#include "printing/print_settings.h"

#include <cstdlib>

#include "data/settings.h"
#include "rtl/process.h"

namespace printing {
namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

}  // namespace

std::string PrinterProgram() { return EnvOr("CLINIC_PRINTER_PROGRAM", data::AppFolder() + "/impressor"); }

std::string PrintSpoolFolder() { return EnvOr("CLINIC_PRINT_SPOOL", data::AppFolder() + "/spool"); }

bool StartPrintingProgram(int slot) { return rtl::StartDetached({PrinterProgram(), std::to_string(slot)}); }

}  // namespace printing
