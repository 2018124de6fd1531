#include <kav/platform/rtl/Strings.h>

namespace kav {

int TStrings::Add(const String& s) {
  FItems.push_back(s);
  return Count() - 1;
}

void TStrings::Insert(int index, const String& s) {
  CheckIndex(index, Count());
  FItems.insert(FItems.begin() + index, s);
}

void TStrings::Delete(int index) {
  CheckIndex(index, Count() - 1);
  FItems.erase(FItems.begin() + index);
}

const String& TStrings::Strings(int index) const {
  CheckIndex(index, Count() - 1);
  return FItems[index];
}

void TStrings::Put(int index, const String& s) {
  CheckIndex(index, Count() - 1);
  FItems[index] = s;
}

int TStrings::IndexOf(std::string_view s) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == s) return static_cast<int>(i);
  return -1;
}

String TStrings::Join(std::string_view separator) const {
  String out;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i) out += separator;
    out += FItems[i];
  }
  return out;
}

void TStrings::Split(std::string_view text, std::string_view separator) {
  FItems.clear();
  if (text.empty()) return;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    if (at == std::string_view::npos || separator.empty()) {
      FItems.emplace_back(text.substr(start));
      return;
    }
    FItems.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

void TStrings::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TStrings*>(source)) {
    if (other != this) FItems = other->FItems;
    return;
  }
  TPersistent::Assign(source);
}

void TStrings::CheckIndex(int index, int limit) const {
  if (index < 0 || index > limit)
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

}  // namespace kav
