// TkavFormPolicy: the access policies of the form that owns it, stored in the permissions table
// of its security manager. A policy is named after a permission and governs components of the
// form by name.
#pragma once

#include <cstdint>

#include <vector>

#include <kav/platform/rtl/Collection.h>
#include <kav/platform/rtl/Component.h>
#include <kav/platform/rtl/Event.h>
#include <kav/platform/rtl/Strings.h>

namespace kav {

class TDataSet;
class TIWControl;
class TkavSecurityManager;

// Policy type codes.
constexpr uint8_t kavPolicyEnable = 0;
constexpr uint8_t kavPolicyShow = 1;
constexpr uint8_t kavPolicyCustom = 2;
constexpr uint8_t kavPolicyReadOnly = 3;
constexpr uint8_t kavPolicyUnset = 255;  // never chosen

class TkavPolicyItem : public TCollectionItem {
 public:
  KAV_CLASS(TkavPolicyItem, TCollectionItem)

  explicit TkavPolicyItem(TCollection* collection);
  ~TkavPolicyItem() override;

  const String& GetPolicyName() const { return FPolicyName; }
  void SetPolicyName(const String& name) { FPolicyName = name; }
  uint8_t PolicyType() const { return FPolicyType; }
  void SetPolicyType(uint8_t type) { FPolicyType = type; }
  // The names of the governed components, in order.
  TStrings* Components() const { return FComponents; }

  String GetDisplayName() const override;
  void Assign(TPersistent* source) override;

 private:
  String FPolicyName;
  uint8_t FPolicyType = kavPolicyUnset;
  TStrings* FComponents;
};

class TkavPolicy : public TCollection {
 public:
  KAV_CLASS(TkavPolicy, TCollection)

  explicit TkavPolicy(TComponent* owner);

  TkavPolicyItem* Add() { return static_cast<TkavPolicyItem*>(TCollection::Add()); }
  TkavPolicyItem* GetItem(int index) const {
    return static_cast<TkavPolicyItem*>(TCollection::Items(index));
  }
  TPersistent* GetOwner() override { return FOwner; }

 private:
  TComponent* FOwner;
};

// A policy as the permissions table stores it.
struct TkavStoredPolicy {
  String Name;
  uint8_t Type = kavPolicyUnset;
  std::vector<String> Components;
};

// (Sender, PolicyName, Component, Allowed): a custom-action policy met a component; told for
// allowed and not-allowed users alike.
using TkavPolicyActionEvent = TEvent<TObject*, const String&, TComponent*, bool>;

// On a web form, the form policy governs it: at the start of every request to the form and
// again before it is rendered, the policies stored for the form are applied to its controls for
// the security manager's signed-in user. A user who holds a policy's permission is allowed;
// with nobody signed in nobody is. For the others an enable/disable policy restricts its
// controls to not enabled, show/hide to not visible, readonly to read-only (or not enabled
// where a control has no ReadOnly). The restrictions sit apart from the controls' own state.
class TkavFormPolicy : public TComponent {
 public:
  KAV_CLASS(TkavFormPolicy, TComponent)

  explicit TkavFormPolicy(TComponent* owner);
  ~TkavFormPolicy() override;

  TkavSecurityManager* SecurityManager() const { return FSecurityManager; }
  TkavSecurityManager* GetSecurityManager() const { return FSecurityManager; }
  // Cleared when the security manager is destroyed.
  void SetSecurityManager(TkavSecurityManager* manager);
  TkavPolicy* Policies() const { return FPolicies; }
  void SetPolicies(TkavPolicy* policies) { FPolicies->Assign(policies); }
  const String& Version() const { return FVersion; }
  void SetVersion(const String& version) { FVersion = version; }

  // Fills Policies with the policies stored for `formName`, in table order. The permissions
  // table is opened for this when it is closed, and closed again.
  void Load(const String& formName);
  // Deletes the stored policy: its row keeps the permission (grants of it stay valid) and loses
  // the policy columns. A policy stored for another form is left alone.
  void Remove(const String& formName, const String& policyName);
  // The stored policies of `formName`, in table order, without touching Policies.
  std::vector<TkavStoredPolicy> StoredPolicies(const String& formName);

  // Applies the owning form's stored policies now (the request hook calls it). Raises
  // EkavSecurityError without a security manager or permissions table.
  void ApplyPolicies();
  TkavPolicyActionEvent& OnCustomAction() { return FOnCustomAction; }

  void Notification(TComponent* component, TOperation operation) override;

 private:
  TDataSet* PermissionTable() const;

  void ApplyPolicy(const TkavStoredPolicy& policy, bool allowed);

  TkavSecurityManager* FSecurityManager = nullptr;
  TkavPolicy* FPolicies;
  String FVersion = "1.0";
  TkavPolicyActionEvent FOnCustomAction;
  // The controls restricted by the last application, cleared before the next one.
  std::vector<TIWControl*> FRestricted;
};

}  // namespace kav
