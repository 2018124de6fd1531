#include <kav/core-contract/uKavLinkCleaner.h>

#include <kav/core-contract/uKavSecurityManager.h>

namespace kav {

TkavLinkCleaner::~TkavLinkCleaner() {
  Follow(FUsers, FGroups, nullptr);
  Follow(FGroups, nullptr, nullptr);
}

void TkavLinkCleaner::Watch() {
  Follow(FUsers, FGroups, FManager->UserBindary()->DataSet());
  Follow(FGroups, FUsers, FManager->GroupBindary()->DataSet());
}

// `other` is the second watched dataset; one dataset bound twice is listened to once.
void TkavLinkCleaner::Follow(TDataSet*& watched, TDataSet* other, TDataSet* current) {
  if (watched == current) return;
  if (watched && watched != other) watched->RemoveListener(this);
  watched = current;
  if (current && current != other) current->AddListener(this);
}

void TkavLinkCleaner::DataSetDestroying(TDataSet* dataSet) {
  if (FUsers == dataSet) FUsers = nullptr;
  if (FGroups == dataSet) FGroups = nullptr;
}

void TkavLinkCleaner::DataSetChanged(const TRecordChange& change) {
  if (change.DataSet == FUsers) {
    String name = DroppedName(change, FManager->UserBindary()->UserNameField());
    if (!name.empty()) UserGone(name);
  }
  if (change.DataSet == FGroups) {
    String name = DroppedName(change, FManager->GroupBindary()->GroupNameField());
    if (!name.empty()) GroupGone(name);
  }
}

String TkavLinkCleaner::DroppedName(const TRecordChange& change, const String& nameField) {
  switch (change.Kind) {
    case rcInsert:
      return change.NewValue(nameField).AsString();
    case rcDelete:
      return change.OldValue(nameField).AsString();
    case rcEdit: {
      String before = change.OldValue(nameField).AsString();
      return before == change.NewValue(nameField).AsString() ? String() : before;
    }
  }
  return {};
}

void TkavLinkCleaner::UserGone(const String& userName) {
  TkavUserAccessBindary* grants = FManager->UserBindary()->UserPermissions();
  TkavGroupMembershipBindary* members = FManager->GroupBindary()->GroupMembershipBindary();
  DeleteRows(grants->DataSet(), grants->UserNameField(), userName, FUsers);
  DeleteRows(members->DataSet(), members->UserNameField(), userName, FUsers);
}

void TkavLinkCleaner::GroupGone(const String& groupName) {
  TkavGroupAccessBindary* grants = FManager->GroupBindary()->GroupPermissions();
  TkavGroupMembershipBindary* members = FManager->GroupBindary()->GroupMembershipBindary();
  DeleteRows(grants->DataSet(), grants->GroupNameField(), groupName, FGroups);
  DeleteRows(members->DataSet(), members->GroupNameField(), groupName, FGroups);
}

void TkavLinkCleaner::DeleteRows(TDataSet* dataSet, const String& field, const String& value,
                                 const TDataSet* source) {
  // A table in the middle of an edit is left alone: its user owns the pending row. The rows it
  // keeps are dropped when the name is next added.
  if (!dataSet || dataSet == source || dataSet->State() == dsEdit || dataSet->State() == dsInsert)
    return;
  bool wasOpen = dataSet->Active();
  if (!wasOpen) dataSet->Open();
  while (dataSet->Locate(field, value)) dataSet->Delete();
  if (!wasOpen) dataSet->Close();
}

}  // namespace kav
