// Refusals in a person's words, from the texts SQLite and PostgreSQL actually give.
#include <gtest/gtest.h>

#include <kav/core-contract/uKavRefusalText.h>
#include "SecurityDatabase.h"

namespace kav {

TEST(RefusalText, DuplicateAndMissingNamesOnBothDatabasesAndEverythingElseVerbatim) {
  struct {
    const char* database;
    const char* noun;
    const char* field;
    const char* expected;
  } cases[] = {
      {"UNIQUE constraint failed: Users.UserName", "user", "UserName",
       "A user named ann already exists."},
      {"duplicate key value violates unique constraint \"Users_UserName_key\"", "user", "UserName",
       "A user named ann already exists."},
      {"UNIQUE constraint failed: Groups.GroupName", "group", "GroupName",
       "A group named ann already exists."},
      {"NOT NULL constraint failed: Users.UserName", "user", "UserName", "User name is required."},
      {"null value in column \"GroupName\" of relation \"Groups\" violates not-null constraint",
       "group", "GroupName", "Group name is required."},
      // Another column's constraint, and a column whose name only contains the field's.
      {"NOT NULL constraint failed: Users.Enabled", "user", "UserName",
       "The change was refused: NOT NULL constraint failed: Users.Enabled"},
      {"UNIQUE constraint failed: Users.FullName", "user", "Name",
       "The change was refused: UNIQUE constraint failed: Users.FullName"},
      {"database is locked", "user", "UserName", "The change was refused: database is locked"},
      // A row changed or deleted since it was read, also from a named table.
      {"Record not found or changed by another user", "user", "UserName",
       "This user was changed by someone else; reload to see the change."},
      {"Groups: Record not found or changed by another user", "group", "GroupName",
       "This group was changed by someone else; reload to see the change."},
  };
  for (auto& c : cases)
    EXPECT_EQ(RefusalText(c.database, c.noun, c.field, "ann"), c.expected) << c.database;
}

// SQLite's own refusals through a post; without explaining, its text is left as it is.
TEST(RefusalText, PostExplainedOnSQLite) {
  TSecurityDatabase db;
  db.AddUser("ann");
  TSQLiteTable* users = db.Table(kavUsers);
  struct {
    Variant name;
    bool explain;
    const char* expected;
  } cases[] = {{"ann", true, "A user named ann already exists."},
               {Null, true, "User name is required."},
               {"ann", false, "UNIQUE constraint failed: Users.UserName"}};
  for (auto& c : cases) {
    users->Append();
    users->FieldByName("UserName")->SetValue(c.name);
    try {
      PostExplained(users, c.explain, "user", "UserName",
                    users->FieldByName("UserName")->AsString());
      ADD_FAILURE() << "not refused";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), c.expected);
    }
    EXPECT_EQ(users->State(), dsInsert);
    users->Cancel();
  }
}

// A database out of reach is no refusal to explain: the same exception, detail and all, goes
// on to the page and its log.
TEST(RefusalText, AnUnreachableDatabasePassesAsItIs) {
  TSecurityDatabase db;
  TSQLiteTable* users = db.Table(kavUsers);
  users->BeforePost().Set(
      [](TDataSet*) { throw EDatabaseUnreachable(true, "the driver's own words"); });
  users->Append();
  users->FieldByName("UserName")->SetValue("ann");
  try {
    PostExplained(users, true, "user", "UserName", "ann");
    ADD_FAILURE() << "not refused";
  } catch (const EDatabaseUnreachable& e) {
    EXPECT_EQ(e.Detail(), "the driver's own words");
    EXPECT_TRUE(e.ChangeLost());
  }
  EXPECT_EQ(users->State(), dsInsert);
  users->Cancel();
}

}  // namespace kav
