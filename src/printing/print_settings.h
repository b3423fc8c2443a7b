// Starting the printing program for "send to printer": the program is the
// settings' printer_program (CLINIC_PRINTER_PROGRAM, default
// <app folder>/impressor, read once at start; see data/settings.h). Any
// thread may call it.
#pragma once

#include "data/settings.h"

namespace printing {

// Starts settings.printer_program with the slot code as its only argument and
// returns at once (see rtl::StartDetached); false when it could not start.
bool StartPrintingProgram(const data::Settings& settings, int slot);

}  // namespace printing
