// TkavTreeFind: the find box over one keyed tree. It hides the top-level items whose key and
// other text (a full name, a description) do not hold the typed text, ignoring case, and shows
// them all again when it is cleared. The items stay in the tree while hidden, so grants, folds
// and the selection made on the shown ones are still there afterwards. Over a keyed model it
// reads the texts the model keeps for every session and hides rows, making no item for them.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <kav/runtime/uIWKeyedRowsModel.h>
#include <kav/runtime/uIWKeyedTree.h>

namespace kav {

class TkavTreeFind {
 public:
  // Takes the tree as just built, whole, or as just given its model, which must be a
  // TkavKeyedRowsModel and not change; `texts` gives the other text of a key of an item-built
  // tree, if any (a model has its own).
  void Capture(TIWTreeView* tree, const std::unordered_map<String, String>& texts = {});
  // Shows the top-level items matching `query` (all when empty). The selection stays when its
  // item is still shown; otherwise it goes back to its plain caption and is cleared
  // (indexField -1).
  void Show(TIWTreeView* tree, int& indexField, const String& query);

  const String& Query() const { return FQuery; }
  int ShownCount() const { return FShownCount; }
  int TotalCount() const { return static_cast<int>(FShown.size()); }
  // "12 of 10,003"; empty when nothing is typed.
  String CountText() const;

 private:
  void ShowItems(TIWTreeView* tree, const String& wanted);
  void ShowRows(TIWTreeView* tree, const String& wanted);
  // An item-built tree: one row per top-level item; the texts it is found by, lowered, lie in
  // FTexts from the end of the row before to its own end: one block for them all rather than
  // one each; the items' ids lie beside. Over a model, its texts and rows.
  String FTexts;
  std::vector<uint32_t> FEnds;
  std::vector<int64_t> FIds;
  bool FOverModel = false;
  // Each row shows or not.
  std::vector<bool> FShown;
  int FShownCount = 0;
  String FQuery;
};

// Lower case of ASCII letters; other bytes as they are.
String LowerCased(const String& text);

// 10003 -> "10,003".
String GroupedNumber(int value);

}  // namespace kav
