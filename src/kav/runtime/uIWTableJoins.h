// The joins the administration page makes between the security tables, each done once by
// grouping: one pass over a link table, then lookups, never a locate per pair of rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <kav/platform/db/DataSet.h>

namespace kav {

// The second column of every row of a link table, grouped by the first, in table order. Few
// values recur in many rows (a few hundred permissions granted tens of thousands of times), so
// each is kept once and the holders list their numbers.
struct TkavLinks {
  std::vector<String> Values;
  std::unordered_map<String, std::vector<uint32_t>> ByHolder;
};
TkavLinks ReadLinks(TDataSet* links, const String& holderField, const String& valueField);

// The positions of a list's keys by key: a lookup table that views the keys rather than copying
// them, so the list must not change while it is used.
using TkavKeyPositions = std::unordered_multimap<std::string_view, int>;
TkavKeyPositions KeyPositions(int count, const std::function<std::string_view(int)>& keyAt);

// By holder position (a group): the positions of its members (users) among `members`,
// ascending, each once. A link row counts only when both of its names are set and equal a
// member's and a holder's keys exactly; a key listed twice gives both positions.
std::vector<std::vector<int>> MemberPositions(TDataSet* links, const String& holderField,
                                              const String& memberField,
                                              const TkavKeyPositions& holders, int holderCount,
                                              const TkavKeyPositions& members);

}  // namespace kav
