// web/page/component.h: the base of everything a page owns (controls and
// non-visual components such as the template processor or a modal window).
//
// A component is created with `new` and its page as owner; the page owns it
// from then on and destroys it with itself (deleting it yourself is not
// allowed, hence the protected destructor). Its Name is fixed at creation and
// unique on the page, compared without case.
//
// Used only on the worker thread that holds the session's lock.
#pragma once

#include <string>

#include "web/page/object.h"

namespace web {

class TIWAppForm;

class TComponent : public TObject {
 public:
  TComponent(TIWAppForm* AOwner, const std::string& AName);

  const std::string& Name() const { return name_; }
  // The element id and form field name: the name in capitals.
  const std::string& HTMLName() const { return html_name_; }
  TIWAppForm* Owner() const { return owner_; }

 protected:
  friend class TIWAppForm;
  ~TComponent() override;

 private:
  TIWAppForm* owner_;
  std::string name_;
  std::string html_name_;
};

}  // namespace web
