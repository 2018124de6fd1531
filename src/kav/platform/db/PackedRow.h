// A row's values packed into one block: the row id, then per value a kind byte and what that
// kind needs (nothing for Null and Booleans, eight bytes for numbers and dates, a length and the
// bytes for text). A table's rows stay in memory for as long as a session lives, and a Variant
// per value costs 40 bytes before the text it points to.
#pragma once

#include <memory>

#include <kav/platform/db/RowSet.h>

namespace kav {

using TPackedRow = std::shared_ptr<const unsigned char[]>;

TPackedRow PackRow(const TDataRow& row);
TDataRow UnpackRow(const TPackedRow& packed);
int64_t PackedRowId(const TPackedRow& packed);
Variant PackedValue(const TPackedRow& packed, int index);
// The locate key of the values at `fields`, as AppendLocateKeyPart writes it.
void AppendPackedKey(String& key, const TPackedRow& packed, const std::vector<int>& fields);

}  // namespace kav
