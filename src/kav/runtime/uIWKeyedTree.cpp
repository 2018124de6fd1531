#include <kav/runtime/uIWKeyedTree.h>

#include <kav/platform/iw/IWHtml.h>

namespace kav {

TIWTreeViewItem* AddKeyedItem(TIWTreeView* tree, TIWTreeViewItem* parent, const String& key,
                              const String& imageURL, TKeyedImage images) {
  TIWTreeViewItem* item = tree->Items()->Add(parent);
  item->SetCaption(HtmlEscape(key));
  item->SetKey(key);
  item->SetImage(imageURL);
  if (images == kiAllReferences) {
    item->SetImageFolded(imageURL);
    item->SetImageUnfolded(imageURL);
  }
  return item;
}

String ItemKey(const TIWTreeViewItem* item) {
  return String(item->Key());
}

TIWTreeViewItem* RootOf(TIWTreeViewItem* item) {
  while (item->Parent()) item = item->Parent();
  return item;
}

void SelectItem(TIWTreeView* tree, int& indexField, TIWTreeViewItem* clicked) {
  Deselect(tree, indexField);
  indexField = clicked->Index();
  tree->SetSelected(clicked);
  clicked->SetFontColor(RGBColor(255, 255, 255));
  clicked->SetCaption(HighlightedCaption(ItemKey(clicked)));
}

void Deselect(TIWTreeView* tree, int& indexField) {
  if (indexField >= 0) {
    TIWTreeViewItem* previous = tree->Items()->Items(indexField);
    previous->SetFontColor(RGBColor(0, 0, 255));
    previous->SetCaption(HtmlEscape(ItemKey(previous)));
  }
  ClearSelection(tree, indexField);
}

void ClearSelection(TIWTreeView* tree, int& indexField) {
  indexField = -1;
  tree->SetSelected(nullptr);
}

void ClearTree(TIWTreeView* tree, int& indexField) {
  ClearSelection(tree, indexField);
  tree->Items()->Clear();
}

String HighlightedCaption(const String& key) {
  return "<span style=\"background-color:blue\">" + HtmlEscape(key) + "</span>";
}

}  // namespace kav
