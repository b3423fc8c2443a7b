/*
 * Hands a print to the shared queue and answers without holding a worker. A paused callback checks
 * the ticket every kPrintLook until an outcome arrives, the wait runs out or another request ends
 * the pause, and the result is shown in an alert.
 */
#include "pages/common/print_answer.h"

#include <memory>

#include "pages/common/SweetAlerts.h"
#include "printing/print_queue.h"
#include "web/page/application.h"
#include "web/session_services.h"

namespace pages {
namespace {

using Clock = std::chrono::steady_clock;

void Answer(const printing::PrintOutcome& outcome, printing::PrintedSheet sheet) {
  web::CurrentApplication()->CallBackResponse()->AddJavaScriptToExecute(SweetAlerts::swalMessage(
      "", printing::OutcomeMessage(outcome, sheet), printing::OutcomeIcon(outcome)));
}

// One look at the queue, `due` being when the pause that led here was to
// end: earlier means another request of the session ended it.
void Look(const printing::PrintQueue::Ticket& ticket, printing::PrintedSheet sheet,
          Clock::time_point until, Clock::time_point due) {
  if (auto outcome = printing::PrintQueue::Shared().OutcomeOf(ticket)) return Answer(*outcome, sheet);
  const Clock::time_point now = Clock::now();
  // If now < due, another request ended the pause early, so the answer is given at once. Once
  // `until` has passed, the sheet is reported as still queued.
  if (now < due || now >= until)
    return Answer({printing::PrintOutcome::Kind::kStillQueued, ""}, sheet);
  web::CurrentApplication()->CallBackResponse()->ContinueAfter(
      kPrintLook, [ticket, sheet, until, next = now + kPrintLook] { Look(ticket, sheet, until, next); });
}

}  // namespace

void SendToPrinter(const std::string& what, printing::PrintedSheet sheet,
                   std::function<printing::PrintOutcome()> print) {
  web::TIWApplication* app = web::CurrentApplication();
  // The weak pointer lets the queue test whether the session still exists when the print's turn
  // comes, without keeping the session alive.
  const std::weak_ptr<const void> presence = app->Presence();
  printing::PrintQueue::Handed handed = printing::PrintQueue::Shared().Hand(
      web::CurrentSessionId(), what, std::move(print), [presence] { return !presence.expired(); });
  // With no ticket, the queue gave its outcome at hand-over, and that outcome is shown at once.
  if (!handed.ticket) return Answer(handed.outcome, sheet);
  const Clock::time_point now = Clock::now();
  app->CallBackResponse()->ContinueAfter(
      kPrintLook, [ticket = handed.ticket, sheet, until = now + kPrintAnswerWait,
                   due = now + kPrintLook] { Look(ticket, sheet, until, due); });
}

}  // namespace pages
