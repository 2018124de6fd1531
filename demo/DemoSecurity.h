// The demo's security database: made ready once at start-up, then opened by every signed-in
// session on its own connection, so that each session has its own manager and datasets.
#pragma once

#include "uKavSQLiteSecurity.h"

// The permissions that let a user open the administration page and the policy designer.
extern const char* const kSecurityAdminPermission;
extern const char* const kPolicyAdminPermission;

// Creates the tables when missing; on an empty users table adds the first administrator and
// the demo's sample users, groups and permissions. Prints where a generated password went.
void PrepareSecurityDatabase(const String& fileName);
// The file every session opens.
const String& SecurityDatabaseFile();
// A new manager with its own connection and tables on the file, owned by `owner`.
TkavSQLiteSecurity* OpenSessionSecurity(TComponent* owner);
