// The demo's page of the richer controls: a tree of users and their permissions on one tab,
// a radio group and a counter on another, an image in the header band.
#pragma once

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWImageFile.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWRadioGroup.h>
#include <kav/platform/iw/IWRegion.h>
#include <kav/platform/iw/IWTabControl.h>
#include <kav/platform/iw/IWTreeView.h>

namespace kav {

class TControlsForm : public TIWAppForm {
 public:
  KAV_CLASS(TControlsForm, TIWAppForm)

  explicit TControlsForm(TComponent* owner);

  void tvUsersTreeItemClick(TObject* sender, TIWTreeViewItem* item);
  void rgColourClick(TObject* sender);
  void btCountClick(TObject* sender);
  void btBackClick(TObject* sender);

  TIWRegion* rgHeader;
  TIWImageFile* imHeader;
  TIWTabControl* tabControls;
  TIWTabPage* pgTree;
  TIWTabPage* pgChoices;
  TIWTreeView* tvUsers;
  TIWLabel* lbClicked;
  TIWRadioGroup* rgColour;
  TIWLabel* lbColour;
  TIWButton* btCount;
  TIWLabel* lbCount;
  TIWButton* btBack;

 private:
  void FillUsers();
  int FCount = 0;
};

}  // namespace kav
