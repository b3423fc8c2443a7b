/*
 * Ties each component to its owning page. Construction rejects a null owner and registers the
 * component with the page. Destruction unregisters it unless the page itself is being destroyed.
 */
#include "web/page/component.h"

#include "web/page/form.h"
#include "rtl/strings.h"
#include "web/page/html_util.h"

namespace web {

TComponent::TComponent(TIWAppForm* AOwner, const std::string& AName)
    : owner_(AOwner), name_(AName), html_name_(rtl::UpperAscii(AName)) {
  if (!owner_) throw std::invalid_argument("O componente " + AName + " precisa de uma página dona");
  owner_->Register(this);
}

TComponent::~TComponent() {
  if (owner_ && !owner_->destroying_) owner_->Unregister(this);
}

}  // namespace web
