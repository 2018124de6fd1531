#include <kav/platform/forms/Controls.h>

#include <kav/platform/forms/Form.h>

namespace kav {

void TControl::Click() {
  FOnClick(this);
}

TForm* GetParentForm(const TComponent* component) {
  for (TComponent* c = component ? component->Owner() : nullptr; c; c = c->Owner())
    if (auto* form = dynamic_cast<TForm*>(c)) return form;
  return nullptr;
}

}  // namespace kav
