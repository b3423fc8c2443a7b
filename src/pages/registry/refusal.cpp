#include "pages/registry/refusal.h"

#include "pages/common/escape.h"
#include "pages/registry/SweetAlerts.h"

namespace registry {

std::string RefusalScript(const std::string& message) {
  return SweetAlerts::swalError("", pages::JsEscape(message));
}

}  // namespace registry
