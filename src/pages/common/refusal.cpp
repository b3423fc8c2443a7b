/*
 * Turns a refusal message into a SweetAlert error script with no title.
 */
#include "pages/common/refusal.h"

#include "pages/common/SweetAlerts.h"

namespace pages {

std::string RefusalScript(const std::string& message) {
  return SweetAlerts::swalError("", message);
}

}  // namespace pages
