// TkavTreeFind: the find box over one keyed tree. It hides the top-level items whose key and
// other text (a full name, a description) do not hold the typed text, ignoring case, and shows
// them all again when it is cleared. The items stay in the tree while hidden, so grants, folds
// and the selection made on the shown ones are still there afterwards.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <kav/runtime/uIWKeyedTree.h>

namespace kav {

class TkavTreeFind {
 public:
  // Takes the tree as just built, whole, or as just given its model, which must not change;
  // `texts` gives the other text of a key, if any.
  void Capture(TIWTreeView* tree, const std::unordered_map<String, String>& texts = {});
  // Shows the top-level items matching `query` (all when empty). The selection stays when its
  // item is still shown; otherwise it goes back to its plain caption and is cleared
  // (indexField -1).
  void Show(TIWTreeView* tree, int& indexField, const String& query);

  const String& Query() const { return FQuery; }
  int ShownCount() const { return FShownCount; }
  int TotalCount() const { return static_cast<int>(FEnds.size()); }
  // "12 of 10,003"; empty when nothing is typed.
  String CountText() const;

 private:
  // One row per top-level item; the texts it is found by, lowered, lie in FTexts from the end of
  // the row before to its own end: one block for them all rather than one each. Each row shows
  // or not; the items' ids lie beside, unless the rows are a model's (a row's item is then the
  // model's row at its place).
  String FTexts;
  std::vector<uint32_t> FEnds;
  std::vector<bool> FShown;
  std::vector<int64_t> FIds;
  bool FOverModel = false;
  int FShownCount = 0;
  String FQuery;
};

// Lower case of ASCII letters; other bytes as they are.
String LowerCased(const String& text);

// 10003 -> "10,003".
String GroupedNumber(int value);

}  // namespace kav
