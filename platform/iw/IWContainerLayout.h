// TIWContainerLayout: the layout manager a form can refer to. Controls are placed by their own
// positions, which is what this manager does; forms keep the reference so settings can pass it on.
#pragma once

#include "Component.h"

class TIWContainerLayout : public TComponent {
  KAV_CLASS(TIWContainerLayout, TComponent)

  using TComponent::TComponent;
};
