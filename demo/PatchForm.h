// The demo's page of partial updates: a tree whose items are selected, added and deleted, a
// name box whose key-ups enable "Add" in the background, and a region shown and hidden.
#pragma once

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWRegion.h>
#include <kav/platform/iw/IWTreeView.h>

namespace kav {

class TPatchForm : public TIWAppForm {
 public:
  KAV_CLASS(TPatchForm, TIWAppForm)

  explicit TPatchForm(TComponent* owner);

  void tvItemsTreeItemClick(TObject* sender, TIWTreeViewItem* item);
  void edNameAsyncKeyUp(TObject* sender);
  void btAddClick(TObject* sender);
  void btDeleteClick(TObject* sender);
  void btToggleClick(TObject* sender);
  void btCountClick(TObject* sender);
  void btBackClick(TObject* sender);

  TIWRegion* rgHeader;
  TIWTreeView* tvItems;
  TIWEdit* edName;
  TIWLabel* lbTyped;
  TIWButton* btAdd;
  TIWButton* btDelete;
  TIWButton* btToggle;
  TIWButton* btCount;
  TIWLabel* lbCount;
  TIWRegion* rgExtra;
  TIWLabel* lbExtra;
  TIWButton* btBack;

 private:
  TIWTreeViewItem* AddItem(TIWTreeViewItem* parent, const String& key);
  void Select(TIWTreeViewItem* item);
  int FCount = 0;
};

}  // namespace kav
