#include "Controls.h"

#include "Form.h"

void TControl::Click() {
  FOnClick(this);
}

TForm* GetParentForm(const TComponent* component) {
  for (TComponent* c = component ? component->Owner() : nullptr; c; c = c->Owner())
    if (auto* form = dynamic_cast<TForm*>(c)) return form;
  return nullptr;
}
