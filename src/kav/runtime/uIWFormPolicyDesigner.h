// TIWFormPolicyDesigner: the page on which a user edits the access policies of one form while the
// application runs. Policies on the left, each with its components; the form's components on the
// right, under their class names. Until "OK" the edits live in the trees only, except "Delete
// Policy", which removes the stored policy at once. The dialog component TkavIWFormPolicyDlg
// creates, fills and shows it.
#pragma once

#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWImageFile.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWRadioGroup.h>
#include <kav/platform/iw/IWRegion.h>
#include <kav/platform/iw/IWTreeView.h>

namespace kav {

class TDataSet;
class TkavPermissionBindary;

// The image of a policy entry of that type code; empty for a code outside 0 to 3.
String PolicyTypeImage(int policyType);

class TIWFormPolicyDesigner : public TIWAppForm {
 public:
  KAV_CLASS(TIWFormPolicyDesigner, TIWAppForm)

  explicit TIWFormPolicyDesigner(TComponent* owner);

  // Handlers bound by the form definition.
  void IWAppFormCreate(TObject* sender);
  void IWAppFormRender(TObject* sender);
  void edAddPolicyAsyncKeyUp(TObject* sender);
  void btAddPolicyClick(TObject* sender);
  void btDelPolicyClick(TObject* sender);
  void rgPolicyTypeClick(TObject* sender);
  void btAddCompClick(TObject* sender);
  void btDelCompClick(TObject* sender);
  void tvPoliciesTreeItemClick(TObject* sender, TIWTreeViewItem* item);
  void tvComponentsTreeItemClick(TObject* sender, TIWTreeViewItem* item);
  void btOKClick(TObject* sender);
  void btCancelClick(TObject* sender);

  TkavFormPolicy* FormPolicy() const { return FKAVFormPolicy; }
  // Asks for the form policy's removal notice: a page whose form policy is gone reports it
  // instead of using it.
  void SetFormPolicy(TkavFormPolicy* formPolicy);
  const String& FormName() const { return FFormName; }
  void SetFormName(const String& name) { FFormName = name; }
  void Notification(TComponent* component, TOperation operation) override;

  // The form policy's collection, rebuilt by "OK"; its owner leads to the security manager.
  TkavPolicy* FKavPolicy = nullptr;
  // The name of the form policy's form, under which "OK" records the policies.
  String ParentFormName;

  TIWRegion* IWRegion1;
  TIWTreeView* tvPolicies;
  TIWTreeView* tvComponents;
  TIWButton* btAddPolicy;
  TIWButton* btDelPolicy;
  TIWRadioGroup* rgPolicyType;
  TIWButton* btAddComp;
  TIWButton* btDelComp;
  TIWButton* btOK;
  TIWButton* btCancel;
  TIWLabel* lbPolicies;
  TIWLabel* lbComponents;
  TIWEdit* edAddPolicy;
  TIWRegion* IWRegion2;
  TIWLabel* lbFormPolicy;
  TIWLabel* lbWarning;
  TIWImageFile* IWImageFile1;

 private:
  // The permission table reached from FKavPolicy, or EkavSecurityError naming the missing link.
  TDataSet* PermissionTable() const;
  TkavPermissionBindary* PermissionBindary() const;
  bool PolicyNameTaken(const String& name) const;
  // Rebuilds the collection from the policies tree and records every policy.
  void SavePolicies();

  TkavFormPolicy* FKAVFormPolicy = nullptr;
  String FFormName;
  int PoliciesIndex = -1;
  int ComponentsIndex = -1;
};

// Registers the page's class and makes it the main form class; the package init runs it first,
// so an application that registers its own main form afterwards keeps its own.
void RegisterIWFormPolicyDesigner();

}  // namespace kav
