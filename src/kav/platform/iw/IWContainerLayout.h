// TIWContainerLayout: the layout manager a form can refer to. Controls are placed by their own
// positions, which is what this manager does; forms keep the reference so settings can pass it on.
#pragma once

#include <kav/platform/rtl/Component.h>

namespace kav {

class TIWContainerLayout : public TComponent {
 public:
  KAV_CLASS(TIWContainerLayout, TComponent)

  using TComponent::TComponent;
};

}  // namespace kav
