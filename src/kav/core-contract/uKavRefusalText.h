// RefusalText: what a person is told when the database refuses to store a user or group row,
// from the refusal's text as SQLite or PostgreSQL words it.
#pragma once

#include <kav/platform/db/DataSet.h>

namespace kav {

// `noun` is "user" or "group", `nameField` the column holding its name, `name` the name that
// was to be stored. A duplicate or missing name is said plainly ("A user named ann already
// exists.", "User name is required."), and so is a row someone else changed or deleted since
// it was read ("This user was changed by someone else; reload to see the change."); anything
// else as "The change was refused: " and the database's own text.
String RefusalText(const String& databaseText, const String& noun, const String& nameField,
                   const String& name);

// Posts `ds`; with `explain` on, a refusal is raised again with RefusalText as its message,
// the row still pending. A database out of reach (EDatabaseUnreachable) passes as it is.
void PostExplained(TDataSet* ds, bool explain, const String& noun, const String& nameField,
                   const String& name);

}  // namespace kav
