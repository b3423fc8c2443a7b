#include "printing/print_settings.h"

#include <string>

#include "printing/run_program.h"

namespace printing {

bool StartPrintingProgram(const data::Settings& settings, int slot) {
  return StartDetached({settings.printer_program, std::to_string(slot)});
}

}  // namespace printing
