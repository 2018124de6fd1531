#include "CollectionCommands.h"

#include <iostream>

#include "DesignCompletion.h"

namespace kav {

namespace {
void Items(TDesignContext& context, const String& path) {
  TCollection* collection = FindCollection(context.Root(), path);
  if (collection->Count() == 0) context.Out << "  (no items)\n";
  for (int i = 0; i < collection->Count(); ++i)
    context.Out << "  " << path << '[' << i << "]: " << collection->Items(i)->DisplayName() << '\n';
}

void AddItem(TDesignContext& context, const String& path) {
  TCollectionItem* item = FindCollection(context.Root(), path)->Add();
  context.Session->Modified();
  context.Out << "  added " << path << '[' << item->Index() << "]: " << item->DisplayName() << '\n';
}

// The item a path names, checked against its collection.
TCollectionItem* FindItem(TDesignContext& context, const String& path, TItemPath& split) {
  split = SplitItemPath(path);
  auto* item = dynamic_cast<TCollectionItem*>(FindObject(context.Root(), path));
  if (!item) throw EConvertError(path + " is no collection item");
  return item;
}

void RemoveItem(TDesignContext& context, const String& path) {
  TItemPath split;
  TCollectionItem* item = FindItem(context, path, split);
  String shown = item->DisplayName();
  item->Collection()->Delete(item->Index());
  context.Session->Modified();
  context.Out << "  removed " << path << ": " << shown << '\n';
}

void MoveItem(TDesignContext& context, const String& path, const String& indexText) {
  TItemPath split;
  TCollectionItem* item = FindItem(context, path, split);
  int count = item->Collection()->Count();
  int64_t index = -1;
  try {
    index = StrToInt(indexText);
  } catch (const EConvertError&) {
  }
  if (index < 0 || index >= count)
    throw EConvertError("An item of " + split.CollectionPath + " moves to 0 .. " +
                        IntToStr(count - 1) + ", not " + indexText);
  item->SetIndex(static_cast<int>(index));
  context.Session->Modified();
  context.Out << "  moved " << item->DisplayName() << " to " << split.CollectionPath << '[' << index
              << "]\n";
}

TCompleteWord Paths(TDesignContext& context) {
  return [&context](const TWords& args, const String& typed) {
    return args.empty() ? ObjectWords(context, typed) : std::vector<String>{};
  };
}
}  // namespace

void AddCollectionCommands(TCommandTable& commands, TDesignContext& context) {
  using A = const TWords&;
  TDesignContext* c = &context;
  commands.Add({"items", "COLLECTION", "a collection's items and their display names", 1, 1,
                [c](A a) { Items(*c, a[0]); }, Paths(context)});
  commands.Add({"additem", "COLLECTION", "add an item at the end", 1, 1,
                [c](A a) { AddItem(*c, a[0]); }, Paths(context)});
  commands.Add({"removeitem", "COLLECTION[INDEX]", "remove an item", 1, 1,
                [c](A a) { RemoveItem(*c, a[0]); }, Paths(context)});
  commands.Add({"moveitem", "COLLECTION[INDEX] NEWINDEX", "move an item to another position", 2, 2,
                [c](A a) { MoveItem(*c, a[0], a[1]); }, Paths(context)});
}

}  // namespace kav
