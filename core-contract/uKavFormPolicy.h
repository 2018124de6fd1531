// TkavFormPolicy: the access policies of the form that owns it, stored in the permissions table
// of its security manager. A policy is named after a permission and governs components of the
// form by name.
#pragma once

#include <cstdint>

#include "Collection.h"
#include "Component.h"
#include "Strings.h"

class TDataSet;
class TkavSecurityManager;

// Policy type codes.
constexpr uint8_t kavPolicyEnable = 0;
constexpr uint8_t kavPolicyShow = 1;
constexpr uint8_t kavPolicyCustom = 2;
constexpr uint8_t kavPolicyReadOnly = 3;
constexpr uint8_t kavPolicyUnset = 255;  // never chosen

class TkavPolicyItem : public TCollectionItem {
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

class TkavFormPolicy : public TComponent {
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

  void Notification(TComponent* component, TOperation operation) override;

 private:
  TDataSet* PermissionTable() const;

  TkavSecurityManager* FSecurityManager = nullptr;
  TkavPolicy* FPolicies;
  String FVersion = "1.0";
};
