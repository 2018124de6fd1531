#include <kav/runtime/uIWTreeFind.h>

#include <cctype>
#include <string_view>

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
  FTexts.clear();
  auto add = [&](std::string_view key, int64_t id) {
    FTexts += LowerCased(String(key));
    auto text = texts.find(String(key));
    if (text != texts.end()) FTexts += "\n" + LowerCased(text->second);
    FRows.push_back({id, static_cast<uint32_t>(FTexts.size()), true});
  };
  FOverModel = tree->Model() != nullptr;
  if (FOverModel) {
    const int64_t roots = tree->Model()->RowCount({});
    for (int64_t row = 0; row < roots; ++row)
      add(tree->Model()->Key(std::vector<int64_t>{row}), row);
  } else {
    TIWTreeViewItems* items = tree->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (const TIWTreeViewItem* item = items->Items(i); !item->Parent())
        add(item->Key(), item->Id());
  }
  FRows.shrink_to_fit();
  FTexts.shrink_to_fit();
  FShownCount = TotalCount();
}

void TkavTreeFind::Show(TIWTreeView* tree, int& indexField, const String& query) {
  FQuery = query;
  const String wanted = LowerCased(query);
  FShownCount = 0;
  TIWTreeViewItems* items = tree->Items();
  // Only the items whose state changes are looked up: a letter more changes few.
  const std::string_view texts = FTexts;
  uint32_t begin = 0;
  for (TRow& row : FRows) {
    const bool shown = texts.substr(begin, row.End - begin).find(wanted) != String::npos;
    begin = row.End;
    FShownCount += shown;
    if (shown == row.Shown) continue;
    row.Shown = shown;
    TIWTreeViewItem* item =
        FOverModel ? items->ItemOfRow(std::vector<int64_t>{row.Id}) : items->FindById(row.Id);
    if (item) item->SetHidden(!shown);
  }
  TIWTreeViewItem* selected = indexField >= 0 ? tree->Selected() : nullptr;
  if (selected && !selected->Shown()) Deselect(tree, indexField);
}

String TkavTreeFind::CountText() const {
  if (FQuery.empty()) return {};
  return GroupedNumber(ShownCount()) + " of " + GroupedNumber(TotalCount());
}

}  // namespace kav
