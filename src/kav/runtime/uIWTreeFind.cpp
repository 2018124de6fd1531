#include <kav/runtime/uIWTreeFind.h>

#include <cctype>

namespace kav {

String LowerCased(const String& text) {
  String lowered = text;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

String GroupedNumber(int value) {
  String digits = std::to_string(value);
  String grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

void TkavTreeFind::Capture(TIWTreeView* tree, const std::unordered_map<String, String>& texts) {
  FRows.clear();
  FShown.clear();
  TIWTreeViewItems* items = tree->Items();
  for (int i = 0; i < items->Count(); ++i) {
    TIWTreeViewItem* item = items->Items(i);
    if (item->Parent()) {
      FRows.back().Children.push_back({ItemKey(item), item->Image()});
      continue;
    }
    TRow row{
        ItemKey(item), item->Image(), LowerCased(ItemKey(item)), !item->ImageFolded().empty(), {}};
    auto text = texts.find(row.Key);
    if (text != texts.end()) row.Lowered += "\n" + LowerCased(text->second);
    FShown.push_back(static_cast<int>(FRows.size()));
    FRows.push_back(std::move(row));
  }
}

// A grant or revoke changes the tree's items only; the rows learn of it before a rebuild.
void TkavTreeFind::KeepChildrenOfShownItems(TIWTreeView* tree) {
  size_t shown = 0;
  TIWTreeViewItems* items = tree->Items();
  for (int i = 0; i < items->Count() && shown < FShown.size(); ++i) {
    TIWTreeViewItem* item = items->Items(i);
    if (item->Parent()) continue;
    TRow& row = FRows[static_cast<size_t>(FShown[shown++])];
    row.Children.clear();
    for (const TIWTreeViewItem* child : item->Children())
      row.Children.push_back({ItemKey(child), child->Image()});
  }
}

void TkavTreeFind::Rebuild(TIWTreeView* tree) {
  for (int index : FShown) {
    const TRow& row = FRows[static_cast<size_t>(index)];
    TIWTreeViewItem* parent =
        AddKeyedItem(tree, nullptr, row.Key, row.Image, row.Folds ? kiAllReferences : kiPlainOnly);
    for (const TChild& child : row.Children)
      AddKeyedItem(tree, parent, child.Key, child.Image, kiPlainOnly);
  }
}

void TkavTreeFind::Show(TIWTreeView* tree, int& indexField, const String& query) {
  KeepChildrenOfShownItems(tree);
  TIWTreeViewItem* selected = indexField >= 0 ? tree->Selected() : nullptr;
  String selectedRoot = selected ? ItemKey(RootOf(selected)) : String();
  String selectedChild = selected && selected->Parent() ? ItemKey(selected) : String();
  FQuery = query;
  const String wanted = LowerCased(query);
  FShown.clear();
  for (size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].Lowered.find(wanted) != String::npos) FShown.push_back(static_cast<int>(i));
  ClearTree(tree, indexField);
  Rebuild(tree);
  if (!selected) return;
  TIWTreeViewItems* items = tree->Items();
  for (int i = 0; i < items->Count(); ++i) {
    TIWTreeViewItem* item = items->Items(i);
    TIWTreeViewItem* root = RootOf(item);
    bool isChild = item->Parent() != nullptr;
    if (ItemKey(root) != selectedRoot || isChild != !selectedChild.empty()) continue;
    if (isChild && ItemKey(item) != selectedChild) continue;
    if (isChild) root->SetExpanded(true);
    SelectItem(tree, indexField, item);
    return;
  }
}

std::vector<String> TkavTreeFind::Keys() const {
  std::vector<String> keys;
  keys.reserve(FRows.size());
  for (const TRow& row : FRows) keys.push_back(row.Key);
  return keys;
}

String TkavTreeFind::CountText() const {
  if (FQuery.empty()) return {};
  return GroupedNumber(ShownCount()) + " of " + GroupedNumber(TotalCount());
}

}  // namespace kav
