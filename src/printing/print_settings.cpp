/*
 * Launches the configured printing program for a slot without waiting for it to end.
 */
#include "printing/print_settings.h"

#include <string>

#include "rtl/process.h"

namespace printing {

bool StartPrintingProgram(const data::Settings& settings, int slot) {
  return rtl::StartDetached({settings.printer_program, std::to_string(slot)});
}

}  // namespace printing
