// The checks that a security manager's six tables are bound, in their fixed order: users, user
// permissions, groups, group permissions, group membership, permissions; for each, the data
// source first, then its dataset.
#pragma once

#include <kav/core-contract/uKavSecurityManager.h>

namespace kav {

// One bindary's two checks: its data source, then its dataset, e.g. "You must specify a
// DataSet for the DataSource of the SecurityManager's PermissionBindary.".
void CheckBinding(const TkavBindary* bindary);
// Raises EkavSecurityError with the first failing check's message, e.g. "You must specify a
// DataSource for the SecurityManager's UserBindary.".
void CheckSecurityBindings(TkavSecurityManager* manager);

}  // namespace kav
