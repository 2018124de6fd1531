// The conventions every tree of the package's pages follows: each item carries its key (the
// exact text from the table) as the item's Key; the selected item's caption is the
// highlight markup around the key; each tree has a selection record, an index field (-1 for
// none) that always designates the same item as the tree's selected-item reference.
#pragma once

#include <kav/platform/iw/IWTreeView.h>

namespace kav {

// Which image references an item gets: a top-level item that can get children shows the same
// image folded or unfolded; any other item only has a plain image.
enum TKeyedImage { kiAllReferences, kiPlainOnly };

// Appends an item under `parent` (null: top level) whose caption is the key, shown literally.
TIWTreeViewItem* AddKeyedItem(TIWTreeView* tree, TIWTreeViewItem* parent, const String& key,
                              const String& imageURL, TKeyedImage images);
// The item's key, copied: the item keeps it in a form of its own, which a new caption changes.
String ItemKey(const TIWTreeViewItem* item);
// The top-level item above `item` (a top-level item is its own root).
TIWTreeViewItem* RootOf(TIWTreeViewItem* item);

// The click handler of every tree: the previous selection goes back to its key in blue, the
// clicked item becomes the selection, white on the blue highlight.
void SelectItem(TIWTreeView* tree, int& indexField, TIWTreeViewItem* clicked);
// The selection goes back to its key in blue and is cleared.
void Deselect(TIWTreeView* tree, int& indexField);
// Run with every rebuild of a tree and after freeing its selected item.
void ClearSelection(TIWTreeView* tree, int& indexField);
// Clears the tree's items and its selection in one step.
void ClearTree(TIWTreeView* tree, int& indexField);

// `<span style="background-color:blue">` + the escaped key + `</span>`.
String HighlightedCaption(const String& key);

}  // namespace kav
