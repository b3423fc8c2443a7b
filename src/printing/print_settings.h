// Where the printing program lives and where it leaves sheets, from the
// environment with defaults beside the executable:
//   CLINIC_PRINTER_PROGRAM  the program "send to printer" starts
//                           (default <app folder>/impressor)
//   CLINIC_PRINT_SPOOL      the folder the printing program writes sheets
//                           into when no default printer is set up
//                           (default <app folder>/spool)
// Pure reads of the environment: any thread may call these.
#pragma once

#include <string>

namespace printing {

std::string PrinterProgram();
std::string PrintSpoolFolder();

// Starts the printing program with the slot code as its only argument and
// returns at once (see rtl::StartDetached); false when it could not start.
bool StartPrintingProgram(int slot);

}  // namespace printing
