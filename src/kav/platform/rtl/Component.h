// TComponent: an owner frees what it owns; removal notices keep references between components
// valid.
#pragma once

#include <vector>

#include <kav/platform/rtl/Persistent.h>
#include <kav/platform/rtl/Sets.h>

namespace kav {

enum TOperation { opInsert, opRemove };
enum TComponentStateItem { csLoading, csReading, csWriting, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateItem>;

class TComponent : public TPersistent {
 public:
  KAV_CLASS(TComponent, TPersistent)

  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  TPersistent* GetOwner() override { return FOwner; }

  // Empty, or an identifier unique among the owner's components (A-Z folded); else
  // EComponentError.
  const String& Name() const { return FName; }
  virtual void SetName(const String& name);
  int64_t Tag() const { return FTag; }
  void SetTag(int64_t tag) { FTag = tag; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const;  // EListError when out of range
  int ComponentIndex() const;
  // By name with A-Z folded; null for an empty or unknown name.
  TComponent* FindComponent(std::string_view name) const;

  // Moves `component` into this owner (out of its previous one).
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  // Frees the owned components, last first, each with its removal notices.
  void DestroyComponents();

  // `component` is told (Notification opRemove) when this component is destroyed, and this one
  // forgets it when it is destroyed first. Components of one owner are told through the owner.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  TComponentState ComponentState() const { return FComponentState; }
  bool Designing() const { return FComponentState.Has(csDesigning); }
  // Design state for this component and every component it owns.
  void SetDesigning(bool designing);
  void SetLoading(bool loading);
  // Runs after streaming has set every property and resolved every reference.
  virtual void Loaded() {}
  // The visual container a component sits in, where a platform has one (a control's parent
  // region or tab page); streaming writes and restores it. Null by default.
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent*) {}

  // Told when `component` is inserted into or removed from the owner tree, or destroyed after it
  // asked with FreeNotification. Overrides call the inherited version, which forwards the notice
  // to every owned component.
  virtual void Notification(TComponent* component, TOperation operation);

 protected:
  void BeforeDestruction() override;
  // Points `field` at `target` and asks `target` for its removal notice, so that the override of
  // Notification can clear the field; the previous target no longer needs to tell.
  template <class T>
  void ReferTo(T*& field, T* target) {
    if (field == target) return;
    if (field) field->RemoveFreeNotification(this);
    field = target;
    if (target) target->FreeNotification(this);
  }

 private:
  void ReleaseLinks();
  void ValidateName(const String& name, const TComponent* except) const;

  TComponent* FOwner = nullptr;
  String FName;
  int64_t FTag = 0;
  TComponentState FComponentState;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
};

}  // namespace kav
