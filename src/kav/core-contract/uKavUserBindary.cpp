#include <kav/core-contract/uKavUserBindary.h>

namespace kav {

TkavUserBindary::TkavUserBindary(TkavSecurityManager* manager, TPersistent* owner)
    : TkavBindary(manager, owner, "UserBindary"),
      FUserPermissions(new TkavUserAccessBindary(manager, this, "UserBindary.UserPermissions")) {}

TkavUserBindary::~TkavUserBindary() {
  delete FUserPermissions;
}

bool TkavUserBindary::Locate(const Variant& key) {
  return RequireDataSet()->Locate(FUserNameField, key);
}

}  // namespace kav
