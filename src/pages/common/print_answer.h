// "Enviar para a impressora" on any page: the sheet goes to the server's one
// print queue and the receptionist reads the outcome in the page's alert.
//
// The request's worker never waits on a printer: the event pauses
// (TIWCallBackResponse::ContinueAfter, no worker held) and looks at the
// queue again every kPrintLook until the print is done or kPrintAnswerWait
// has passed, and then answers with the outcome (the printer that took it,
// the spool, a program ended at its limit, a failure) or with the word that
// the sheet waits its turn in the queue. Another request of the same
// session ends the pause early; the answer is then the one of that moment.
// A print whose receptionist's session has ended by its turn is not
// started (the session's Presence).
//
//   pages::SendToPrinter("ficha 14", printing::PrintedSheet::kRecordSheet,
//                        [settings] { return printing::RunPrintingProgram(settings, 14); });
//
// Called from an asynchronous event's handler, on the worker thread that
// holds the session's lock.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "printing/printing_program.h"

namespace pages {

// How often a waiting answer looks at the queue.
inline constexpr std::chrono::milliseconds kPrintLook{250};
// How long the answer waits for the outcome: the program's own limit and a
// margin, so a print that starts at once is always answered with how it
// ended.
inline constexpr std::chrono::milliseconds kPrintAnswerWait =
    printing::kPrintingProgramLimit + std::chrono::seconds(3);

// Hands `print` (named `what` among this session's prints: one pending at a
// time per name) to the queue and answers as above.
void SendToPrinter(const std::string& what, printing::PrintedSheet sheet,
                   std::function<printing::PrintOutcome()> print);

}  // namespace pages
