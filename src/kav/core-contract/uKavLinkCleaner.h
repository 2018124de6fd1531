// TkavLinkCleaner: rows of the link tables (grants, memberships) that name a user or group which
// no longer exists must never pass to a later user or group given the same name. It follows the
// users and groups datasets: a deleted row, the old name of a renamed row, and the name of a new
// row (rows left from before) lose their link rows.
#pragma once

#include <kav/platform/db/DataSet.h>

namespace kav {

class TkavSecurityManager;

class TkavLinkCleaner : public TDataSetListener {
 public:
  explicit TkavLinkCleaner(TkavSecurityManager* manager) : FManager(manager) {}
  ~TkavLinkCleaner();

  // Follows the manager's current users and groups datasets.
  void Watch();

  void DataSetChanged(const TRecordChange& change) override;
  void DataSetDestroying(TDataSet* dataSet) override;

 private:
  void Follow(TDataSet*& watched, TDataSet* other, TDataSet* current);
  void UserGone(const String& userName);
  void GroupGone(const String& groupName);
  // The name whose link rows must go after `change`, or empty.
  static String DroppedName(const TRecordChange& change, const String& nameField);
  static void DeleteRows(TDataSet* dataSet, const String& field, const String& value,
                         const TDataSet* source);

  TkavSecurityManager* FManager;
  TDataSet* FUsers = nullptr;
  TDataSet* FGroups = nullptr;
};

}  // namespace kav
