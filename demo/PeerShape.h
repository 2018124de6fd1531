// Security data in the shape the speed comparisons use: `users` users, 500 permissions, 100
// groups, 5 direct grants and 2 memberships per user, 10 permissions per group. Names are
// "user<i>", "perm<i>" and "group<i>"; who holds what follows fixed strides, so every run gets
// the same rows.
#pragma once

#include <kav/platform/db/SQLiteConnection.h>

namespace kav {

// Adds the rows to the six tables of a security database, in one transaction.
void SeedPeerShape(TSQLiteConnection* connection, int64_t users);

}  // namespace kav
