// A row's values packed into bytes: the row id, the value count, then per value a kind byte and
// what that kind needs (nothing for Null and Booleans, eight bytes for numbers and dates, a
// length and the bytes for text). A table's rows stay in memory for as long as a session lives,
// and a Variant per value costs 40 bytes before the text it points to. The readers take the
// first byte of a packed row; they need no alignment.
#pragma once

#include <kav/platform/db/RowSet.h>

namespace kav {

String PackRow(const TDataRow& row);
TDataRow UnpackRow(const unsigned char* packed);
int64_t PackedRowId(const unsigned char* packed);
Variant PackedValue(const unsigned char* packed, int index);
// The locate key of the values at `fields`, as AppendLocateKeyPart writes it.
void AppendPackedKey(String& key, const unsigned char* packed, const std::vector<int>& fields);

}  // namespace kav
