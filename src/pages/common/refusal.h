// Refusals of what the receptionist typed or chose on a page.
//
// A handler that finds input it cannot take (a date that is not a date, a
// name too long for its column, a start hour after the end hour) throws
// Refusal with a message for the receptionist; the page's handler catches it
// and shows the message in an error alert (RefusalScript), keeping the page
// and everything typed. Failures of the database or of the framework are not
// refusals: they go to the framework's own error handling.
//
// Pure; any thread.
#pragma once

#include <string>

#include "rtl/error.h"

namespace pages {

class Refusal : public rtl::Error {
 public:
  explicit Refusal(const std::string& message) : rtl::Error(message) {}
};

// The SweetAlert error script showing `message` (escaped for the script
// string, so any text the receptionist typed can stand in it).
std::string RefusalScript(const std::string& message);

}  // namespace pages
