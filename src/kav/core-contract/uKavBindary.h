// TkavBindary: the binding of one security table (a dataset reached through a data source) with
// the names of its columns; the access bindaries grant and revoke permissions.
//
// Keys are matched exactly, letter case included. A bindary without a data source or dataset
// raises EkavSecurityError when an operation needs its table; callers open the tables.
#pragma once

#include <kav/platform/db/DataSource.h>
#include <kav/platform/rtl/Persistent.h>

namespace kav {

class TkavSecurityManager;

KAV_DECLARE_EXCEPTION(EkavSecurityError, Exception)

class TkavBindary : public TPersistent {
 public:
  KAV_CLASS(TkavBindary, TPersistent)

  TkavBindary(TkavSecurityManager* manager, TPersistent* owner, String path);

  TDataSource* DataSource() const { return FDataSource; }
  // The security manager is told when the data source is destroyed, and clears it.
  void SetDataSource(TDataSource* source);
  // The data source's dataset, or null.
  TDataSet* DataSet() const;
  TkavSecurityManager* SecurityManager() const { return FManager; }
  // Where the bindary sits under the security manager, e.g. "UserBindary.UserPermissions".
  const String& Path() const { return FPath; }
  TPersistent* GetOwner() override { return FOwner; }

  // True leaves the table on the row whose key equals `key`.
  virtual bool Locate(const Variant& key) = 0;
  // The dataset, or EkavSecurityError naming the bindary.
  TDataSet* RequireDataSet() const;

 protected:
  // Appends the row (field1 = value1, field2 = value2) unless it is there. False when it was
  // there already, also when another session added it meanwhile and the database refused ours.
  bool AppendPair(const String& field1, const String& value1, const String& field2,
                  const String& value2);
  // Deletes the row (field1 = value1, field2 = value2); false when there is none.
  bool DeletePair(const String& field1, const String& value1, const String& field2,
                  const String& value2);
  bool LocatePair(const String& field1, const String& field2, const Variant& key);

 private:
  TkavSecurityManager* FManager;
  TPersistent* FOwner;
  String FPath;
  TDataSource* FDataSource = nullptr;
};

// A table of (holder, permission) rows: user permissions or group permissions.
// Grant and revoke refuse (answer false) a holder or permission that does not exist in its own
// table, so no grant ever names a missing user, group or permission.
class TkavAccessBindary : public TkavBindary {
 public:
  KAV_CLASS(TkavAccessBindary, TkavBindary)

  using TkavBindary::TkavBindary;

  const String& PermissionField() const { return FPermissionField; }
  const String& GetPermissionField() const { return FPermissionField; }
  void SetPermissionField(const String& name) { FPermissionField = name; }
  // The column holding the user or group name.
  virtual const String& HolderField() const = 0;

  // `key`: the pair (holder name, permission name) as a variant array.
  bool Locate(const Variant& key) override;
  // True when a row was added.
  bool Grant(const String& holder, const String& permission);
  // True when a row was removed.
  bool Revoke(const String& holder, const String& permission);

 protected:
  virtual bool HolderExists(const String& holder) = 0;

 private:
  String FPermissionField = "Permission";
};

class TkavUserAccessBindary : public TkavAccessBindary {
 public:
  KAV_CLASS(TkavUserAccessBindary, TkavAccessBindary)

  using TkavAccessBindary::TkavAccessBindary;
  const String& UserNameField() const { return FUserNameField; }
  void SetUserNameField(const String& name) { FUserNameField = name; }
  const String& HolderField() const override { return FUserNameField; }

 protected:
  bool HolderExists(const String& holder) override;

 private:
  String FUserNameField = "UserName";
};

class TkavGroupAccessBindary : public TkavAccessBindary {
 public:
  KAV_CLASS(TkavGroupAccessBindary, TkavAccessBindary)

  using TkavAccessBindary::TkavAccessBindary;
  const String& GroupNameField() const { return FGroupNameField; }
  void SetGroupNameField(const String& name) { FGroupNameField = name; }
  const String& HolderField() const override { return FGroupNameField; }

 protected:
  bool HolderExists(const String& holder) override;

 private:
  String FGroupNameField = "GroupName";
};

}  // namespace kav
