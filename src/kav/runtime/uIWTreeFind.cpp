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

namespace {
const TkavKeyedRowsModel& KeyedModelOf(const TIWTreeView* tree) {
  const auto* model = dynamic_cast<const TkavKeyedRowsModel*>(tree->Model());
  if (!model) throw EInvalidCast("Invalid class typecast");
  return *model;
}
}  // namespace

void TkavTreeFind::Capture(TIWTreeView* tree, const std::unordered_map<String, String>& texts) {
  FTexts.clear();
  FEnds.clear();
  FIds.clear();
  FOverModel = tree->Model() != nullptr;
  if (FOverModel) {
    FShown.assign(static_cast<size_t>(KeyedModelOf(tree).RowCount({})), true);
  } else {
    TIWTreeViewItems* items = tree->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (const TIWTreeViewItem* item = items->Items(i); !item->Parent()) {
        const String key(item->Key());
        FTexts += LowerCased(key);
        auto text = texts.find(key);
        if (text != texts.end()) FTexts += "\n" + LowerCased(text->second);
        FEnds.push_back(static_cast<uint32_t>(FTexts.size()));
        FIds.push_back(item->Id());
      }
    FShown.assign(FEnds.size(), true);
  }
  FTexts.shrink_to_fit();
  FEnds.shrink_to_fit();
  FIds.shrink_to_fit();
  FShownCount = TotalCount();
}

void TkavTreeFind::Show(TIWTreeView* tree, int& indexField, const String& query) {
  FQuery = query;
  FShownCount = 0;
  if (FOverModel)
    ShowRows(tree, LowerCased(query));
  else
    ShowItems(tree, LowerCased(query));
  TIWTreeViewItem* selected = indexField >= 0 ? tree->Selected() : nullptr;
  if (selected && !selected->Shown()) Deselect(tree, indexField);
}

// Only the items whose state changes are looked up: a letter more changes few.
void TkavTreeFind::ShowItems(TIWTreeView* tree, const String& wanted) {
  TIWTreeViewItems* items = tree->Items();
  const std::string_view texts = FTexts;
  uint32_t begin = 0;
  for (size_t row = 0; row < FEnds.size(); ++row) {
    const bool shown = texts.substr(begin, FEnds[row] - begin).find(wanted) != String::npos;
    begin = FEnds[row];
    FShownCount += shown;
    if (shown == FShown[row]) continue;
    FShown[row] = shown;
    if (TIWTreeViewItem* item = items->FindById(FIds[row])) item->SetHidden(!shown);
  }
}

// Rows without items stay without: clearing the box shows them again by a mark each.
void TkavTreeFind::ShowRows(TIWTreeView* tree, const String& wanted) {
  const TkavKeyedRowsModel& model = KeyedModelOf(tree);
  TIWTreeViewItems* items = tree->Items();
  for (size_t row = 0; row < FShown.size(); ++row) {
    const bool shown =
        wanted.empty() || model.FindText(static_cast<int64_t>(row)).find(wanted) != String::npos;
    FShownCount += shown;
    if (shown == FShown[row]) continue;
    FShown[row] = shown;
    items->SetRootRowHidden(static_cast<int64_t>(row), !shown);
  }
}

String TkavTreeFind::CountText() const {
  if (FQuery.empty()) return {};
  return GroupedNumber(ShownCount()) + " of " + GroupedNumber(TotalCount());
}

}  // namespace kav
