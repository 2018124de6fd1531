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
  FTexts.clear();
  FEnds.clear();
  FIds.clear();
  auto add = [&](std::string_view key) {
    FTexts += LowerCased(String(key));
    auto text = texts.find(String(key));
    if (text != texts.end()) FTexts += "\n" + LowerCased(text->second);
    FEnds.push_back(static_cast<uint32_t>(FTexts.size()));
  };
  FOverModel = tree->Model() != nullptr;
  if (FOverModel) {
    const int64_t roots = tree->Model()->RowCount({});
    for (int64_t row = 0; row < roots; ++row) add(tree->Model()->Key(std::vector<int64_t>{row}));
  } else {
    TIWTreeViewItems* items = tree->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (const TIWTreeViewItem* item = items->Items(i); !item->Parent()) {
        add(item->Key());
        FIds.push_back(item->Id());
      }
  }
  FShown.assign(FEnds.size(), true);
  FTexts.shrink_to_fit();
  FEnds.shrink_to_fit();
  FIds.shrink_to_fit();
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
  for (size_t row = 0; row < FEnds.size(); ++row) {
    const bool shown = texts.substr(begin, FEnds[row] - begin).find(wanted) != String::npos;
    begin = FEnds[row];
    FShownCount += shown;
    if (shown == FShown[row]) continue;
    FShown[row] = shown;
    const int64_t path[] = {static_cast<int64_t>(row)};
    TIWTreeViewItem* item = FOverModel ? items->ItemOfRow(path) : items->FindById(FIds[row]);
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
