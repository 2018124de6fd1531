// TCollection and TCollectionItem: an ordered list of items that the collection owns.
#pragma once

#include <functional>
#include <vector>

#include <kav/platform/rtl/Persistent.h>

namespace kav {

class TCollection;

class TCollectionItem : public TPersistent {
 public:
  KAV_CLASS(TCollectionItem, TPersistent)

  // Appends itself to `collection` when one is given.
  explicit TCollectionItem(TCollection* collection);
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  virtual void SetCollection(TCollection* collection);
  int Index() const { return FIndex; }
  // Moves the item to `index` (EListError when out of range).
  virtual void SetIndex(int index);
  // What a collection editor shows; by default the class name.
  virtual String GetDisplayName() const { return ClassName(); }
  virtual void SetDisplayName(const String&) {}
  String DisplayName() const { return GetDisplayName(); }
  TPersistent* GetOwner() override;

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FIndex = -1;
};

enum TCollectionNotification { cnAdded, cnDeleting };

class TCollection : public TPersistent {
 public:
  KAV_CLASS(TCollection, TPersistent)

  using ItemFactory = std::function<TCollectionItem*(TCollection*)>;
  template <class Item>
  static ItemFactory FactoryOf() {
    return [](TCollection* c) { return new Item(c); };
  }

  TCollection(const TClassInfo* itemClass, ItemFactory factory);
  ~TCollection() override;

  const TClassInfo* ItemClass() const { return FItemClass; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TCollectionItem* Add();
  TCollectionItem* Insert(int index);  // 0 .. Count
  void Delete(int index);
  void Clear();
  TCollectionItem* Items(int index) const;  // EListError "List index out of bounds (N)"
  TCollectionItem* GetItem(int index) const { return Items(index); }
  // Assigns `value` to the item at `index`: the item object stays, its contents change.
  void SetItem(int index, TCollectionItem* value);
  TCollectionItem* operator[](int index) const { return Items(index); }

  // From another collection: clears this one, then adds a copy of each item (item Assign).
  void Assign(TPersistent* source) override;

 protected:
  // Told after an item joined and before one leaves.
  virtual void Notify(TCollectionItem*, TCollectionNotification) {}

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);
  void Renumber(size_t from);
  void CheckIndex(int index, int limit) const;

  const TClassInfo* FItemClass;
  ItemFactory FFactory;
  std::vector<TCollectionItem*> FItems;
};

}  // namespace kav
