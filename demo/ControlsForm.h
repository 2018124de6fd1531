// The demo's page of the richer controls: a tree of users and their permissions on one tab,
// a radio group and a counter on another, an image in the header band.
#pragma once

#include "IWAppForm.h"
#include "IWButton.h"
#include "IWImageFile.h"
#include "IWLabel.h"
#include "IWRadioGroup.h"
#include "IWRegion.h"
#include "IWTabControl.h"
#include "IWTreeView.h"

class TControlsForm : public TIWAppForm {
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
