#include <kav/runtime/uIWTableJoins.h>

#include <algorithm>

#include <kav/platform/db/Field.h>

namespace kav {

TkavLinks ReadLinks(TDataSet* links, const String& holderField, const String& valueField) {
  TkavLinks read;
  std::unordered_map<String, uint32_t> numbers;
  TField* holder = links->FieldByName(holderField);
  TField* value = links->FieldByName(valueField);
  for (links->First(); !links->Eof(); links->Next()) {
    auto [number, added] =
        numbers.try_emplace(value->AsString(), static_cast<uint32_t>(read.Values.size()));
    if (added) read.Values.push_back(number->first);
    read.ByHolder[holder->AsString()].push_back(number->second);
  }
  return read;
}

TkavKeyPositions KeyPositions(int count, const std::function<std::string_view(int)>& keyAt) {
  TkavKeyPositions keys;
  keys.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) keys.emplace(keyAt(i), i);
  return keys;
}

std::vector<std::vector<int>> MemberPositions(TDataSet* links, const String& holderField,
                                              const String& memberField,
                                              const TkavKeyPositions& holders, int holderCount,
                                              const TkavKeyPositions& members) {
  TField* member = links->FieldByName(memberField);
  TField* holder = links->FieldByName(holderField);
  std::vector<std::vector<int>> positions(static_cast<size_t>(holderCount));
  for (links->First(); !links->Eof(); links->Next()) {
    if (member->IsNull() || holder->IsNull()) continue;
    auto [firstMember, lastMember] = members.equal_range(member->AsString());
    if (firstMember == lastMember) continue;
    auto [firstHolder, lastHolder] = holders.equal_range(holder->AsString());
    for (auto h = firstHolder; h != lastHolder; ++h)
      for (auto m = firstMember; m != lastMember; ++m)
        positions[static_cast<size_t>(h->second)].push_back(m->second);
  }
  for (std::vector<int>& list : positions) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return positions;
}

}  // namespace kav
