// TkavTreeFind: the find box over one keyed tree. It keeps the whole list the tree was built
// with, so the tree can show only the top-level items whose key or other text (a full name, a
// description) holds the typed text, ignoring case, and the whole list again when it is cleared.
// The tree is rebuilt through its public item API; the rows stay on the server.
#pragma once

#include <unordered_map>
#include <vector>

#include <kav/runtime/uIWKeyedTree.h>

namespace kav {

class TkavTreeFind {
 public:
  // Takes the tree as just built, whole; `texts` gives the other text of a key, if any.
  void Capture(TIWTreeView* tree, const std::unordered_map<String, String>& texts = {});
  // Shows the rows matching `query` (all when empty). The selection stays when its item is
  // still shown; otherwise it is cleared (indexField -1). Grants and revokes made on the shown
  // items since are kept.
  void Show(TIWTreeView* tree, int& indexField, const String& query);
  // Again with the last query, after the tree was captured anew.
  void Reapply(TIWTreeView* tree, int& indexField) { Show(tree, indexField, FQuery); }

  const String& Query() const { return FQuery; }
  int ShownCount() const { return static_cast<int>(FShown.size()); }
  int TotalCount() const { return static_cast<int>(FRows.size()); }
  // The keys of every row, shown or not, in the order of the list.
  std::vector<String> Keys() const;
  // "12 of 10,003"; empty when nothing is typed.
  String CountText() const;

 private:
  struct TChild {
    String Key, Image;
  };
  struct TRow {
    String Key, Image, Lowered;
    bool Folds = false;
    std::vector<TChild> Children;
  };
  void KeepChildrenOfShownItems(TIWTreeView* tree);
  void Rebuild(TIWTreeView* tree);

  std::vector<TRow> FRows;
  std::vector<int> FShown;  // the rows the tree shows, in order
  String FQuery;
};

// Lower case of ASCII letters; other bytes as they are.
String LowerCased(const String& text);

// 10003 -> "10,003".
String GroupedNumber(int value);

}  // namespace kav
