// The operator's log for what the pages record that is not a failure (a
// failure is logged by the request's one catch): a move of an appointment's
// state back, confirmed at the desk. main() hands the server's log line
// writer in once at start (SetOperatorLog); until then, and in tests that
// set none, notes go nowhere. Any thread may call OperatorNote.
#pragma once

#include <functional>
#include <string>

namespace pages {

void SetOperatorLog(std::function<void(const std::string&)> log);

// One line in the operator's log.
void OperatorNote(const std::string& line);

}  // namespace pages
