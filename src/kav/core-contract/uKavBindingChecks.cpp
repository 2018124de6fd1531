#include <kav/core-contract/uKavBindingChecks.h>

namespace kav {

void CheckBinding(const TkavBindary* bindary) {
  if (!bindary->DataSource())
    throw EkavSecurityError("You must specify a DataSource for the SecurityManager's " +
                            bindary->Path() + ".");
  if (!bindary->DataSet())
    throw EkavSecurityError(
        "You must specify a DataSet for the DataSource of the "
        "SecurityManager's " +
        bindary->Path() + ".");
}

void CheckSecurityBindings(TkavSecurityManager* manager) {
  for (TkavBindary* bindary : manager->Bindaries()) CheckBinding(bindary);
}

}  // namespace kav
