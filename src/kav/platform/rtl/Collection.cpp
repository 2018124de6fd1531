#include <kav/platform/rtl/Collection.h>

#include <algorithm>

namespace kav {

TCollectionItem::TCollectionItem(TCollection* collection) {
  SetCollection(collection);
}

TCollectionItem::~TCollectionItem() {
  SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection* collection) {
  if (collection == FCollection) return;
  if (FCollection) FCollection->RemoveItem(this);
  if (collection) collection->InsertItem(this);
}

void TCollectionItem::SetIndex(int index) {
  if (!FCollection || index == FIndex) return;
  auto& items = FCollection->FItems;
  FCollection->CheckIndex(index, FCollection->Count() - 1);
  items.erase(items.begin() + FIndex);
  items.insert(items.begin() + index, this);
  FCollection->Renumber(static_cast<size_t>(std::min(index, FIndex)));
}

TPersistent* TCollectionItem::GetOwner() {
  return FCollection;
}

TCollection::TCollection(const TClassInfo* itemClass, ItemFactory factory)
    : FItemClass(itemClass), FFactory(std::move(factory)) {}

TCollection::~TCollection() {
  Clear();
}

TCollectionItem* TCollection::Add() {
  return FFactory(this);
}

TCollectionItem* TCollection::Insert(int index) {
  CheckIndex(index, Count());
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(int index) {
  Items(index)->Free();
}

void TCollection::Clear() {
  while (!FItems.empty()) FItems.back()->Free();
}

TCollectionItem* TCollection::Items(int index) const {
  CheckIndex(index, Count() - 1);
  return FItems[index];
}

void TCollection::SetItem(int index, TCollectionItem* value) {
  Items(index)->Assign(value);
}

void TCollection::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TCollection*>(source);
  if (!other) return TPersistent::Assign(source);
  if (other == this) return;
  Clear();
  for (TCollectionItem* item : other->FItems) Add()->Assign(item);
}

void TCollection::InsertItem(TCollectionItem* item) {
  item->FCollection = this;
  item->FIndex = Count();
  FItems.push_back(item);
  Notify(item, cnAdded);
}

void TCollection::RemoveItem(TCollectionItem* item) {
  Notify(item, cnDeleting);
  size_t at = static_cast<size_t>(item->FIndex);
  FItems.erase(FItems.begin() + at);
  item->FCollection = nullptr;
  item->FIndex = -1;
  Renumber(at);
}

void TCollection::Renumber(size_t from) {
  for (size_t i = from; i < FItems.size(); ++i) FItems[i]->FIndex = static_cast<int>(i);
}

void TCollection::CheckIndex(int index, int limit) const {
  if (index < 0 || index > limit)
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

}  // namespace kav
