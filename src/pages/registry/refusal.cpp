/*
 * Turns a refusal message into an error alert script with an empty title.
 */
#include "pages/registry/refusal.h"

#include "pages/registry/SweetAlerts.h"

namespace registry {

std::string RefusalScript(const std::string& message) {
  return SweetAlerts::swalError("", message);
}

}  // namespace registry
