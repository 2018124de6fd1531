// The process's shared row sets: tables of the same database that read the same table at the
// same change count hold one immutable copy of its rows instead of one each. The key says all
// that makes two reads equal (database, table, columns, change count); the kind of table that
// makes it vouches for that. The registry holds no set alive: a set goes when its last dataset
// lets it go. Safe from several threads.
#pragma once

#include <memory>

#include <kav/platform/db/RowSet.h>

namespace kav {

// Adds one part to a key, its length first, so that no text can run into the next part.
void AppendSharingKeyPart(String& key, std::string_view part);

// The set published under `key`, or null.
std::shared_ptr<const TRowSet> FindSharedRows(const String& key);
// `rows` becomes the set of `key`, in place of any earlier one; it must not change after this.
void PublishSharedRows(const String& key, const std::shared_ptr<const TRowSet>& rows);
// The set `rows`, published under `key`, back as a set its holder may change: when nothing but
// `rows` holds it, it leaves the registry and is returned; otherwise null (the caller copies).
std::shared_ptr<TRowSet> WithdrawSharedRows(const String& key,
                                            std::shared_ptr<const TRowSet>& rows);

}  // namespace kav
