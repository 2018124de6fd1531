// TkavIWFormPolicyDlg: the non-visual component that lets a user design the access policies of
// its form while the application runs; and the ignore list of components never offered.
#pragma once

#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/platform/rtl/Collection.h>
#include <kav/platform/rtl/Component.h>
#include <kav/platform/rtl/Event.h>

namespace kav {

class TIWAppForm;
class TIWFormPolicyDesigner;

// One entry of the ignore list: a reference to a component of the form, not owned. The dialog
// clears it when that component is destroyed.
class TControlItem : public TCollectionItem {
 public:
  KAV_CLASS(TControlItem, TCollectionItem)

  explicit TControlItem(TCollection* collection) : TCollectionItem(collection) {}

  TComponent* Component() const { return FComponent; }
  void SetComponent(TComponent* component);
  // Copies the component reference of another TControlItem; anything else raises EInvalidCast.
  void Assign(TPersistent* source) override;
  // The component's name, or "Item N" without one.
  String GetDisplayName() const override;

 private:
  TComponent* FComponent = nullptr;
};

class TControlCollection : public TCollection {
 public:
  KAV_CLASS(TControlCollection, TCollection)

  explicit TControlCollection(TComponent* owner);

  TControlItem* Add() { return static_cast<TControlItem*>(TCollection::Add()); }
  TControlItem* Insert(int index) { return static_cast<TControlItem*>(TCollection::Insert(index)); }
  TControlItem* GetItem(int index) const { return static_cast<TControlItem*>(Items(index)); }
  TPersistent* GetOwner() override { return FOwner; }
  // Whether an item refers to this very object (identity, not name).
  bool IsIgnored(const TComponent* component) const;
  // Clears every item that refers to `component`.
  void Forget(const TComponent* component);

 private:
  TComponent* FOwner;
};

// (Sender, AComponent, Allow): set Allow to false to keep a component out of the designer.
using TkavFilterComponentEvent = TEvent<TObject*, TComponent*, bool&>;

class TkavIWFormPolicyDlg : public TComponent {
 public:
  KAV_CLASS(TkavIWFormPolicyDlg, TComponent)

  // Also registers the designer's seven images with the web server.
  explicit TkavIWFormPolicyDlg(TComponent* owner);
  ~TkavIWFormPolicyDlg() override;

  TkavFormPolicy* FormPolicy() const { return FKavFormPolicy; }
  // Also asks for the form policy's removal notice, and is cleared by it.
  void SetFormPolicy(TkavFormPolicy* value);
  const String& FormName() const { return FFormName; }
  void SetFormName(const String& v) { FFormName = v; }
  // The permission the signed-in user must hold to open the designer and keep using it; empty:
  // none.
  const String& RequiredPermission() const { return FRequiredPermission; }
  void SetRequiredPermission(const String& v) { FRequiredPermission = v; }
  TControlCollection* IgnoreList() const { return FIgnoreList; }
  // Copies the given list's items into this dialog's own list.
  void SetIgnoreList(TControlCollection* list) { FIgnoreList->Assign(list); }
  TkavFilterComponentEvent& OnFilterComponent() { return FKavFilterComponent; }

  // Opens a designer for the form the form policy sits on: its components that may become policy
  // targets and its stored policies. The designer is shown also when the filling fails; the
  // failure then reaches the caller.
  void Execute();

  void Notification(TComponent* component, TOperation operation) override;

 private:
  // Lists every component of `form` that is not ignored, publishes Enabled, Visible or
  // ReadOnly, and passes OnFilterComponent.
  void AddComponents(TIWAppForm* form, TIWFormPolicyDesigner* designer);
  // A component entry under its class entry; the components tree's entries are then named li0,
  // li1, ... in flat order.
  void AddToList(TIWFormPolicyDesigner* designer, const String& componentName,
                 const String& className);
  void AddPolicies(TIWFormPolicyDesigner* designer, TkavPolicy* policies);

  TkavFormPolicy* FKavFormPolicy = nullptr;
  TControlCollection* FIgnoreList;
  String FFormName;
  String FRequiredPermission;
  bool FWarnedNoPermission = false;  // the log said once that there is none
  TkavFilterComponentEvent FKavFilterComponent;
};

void RegisterIWFormPolicyDlg();

}  // namespace kav
