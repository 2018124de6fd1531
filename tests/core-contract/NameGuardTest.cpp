// Names that cannot be shown safely are refused when a user, group or permission is added or
// renamed, whatever page or program posts them; rows stored before are left alone.
#include <gtest/gtest.h>

#include "SecurityDatabase.h"

namespace kav {

namespace {
struct NameGuard : ::testing::Test {
  TSecurityDatabase db;
  TkavSecurityManager* m = db.Manager();
  void SetUp() override {
    m->WatchTables();
    m->SetMaxNameLength(10);
  }
  // The refusal's message, or empty when the post was stored.
  String Refusal(TkavSecurityTable table, const String& field, const String& name) {
    TSQLiteTable* t = db.Table(table);
    t->Append();
    t->FieldByName(field)->SetAsString(name);
    try {
      t->Post();
      return {};
    } catch (const EkavSecurityError& e) {
      EXPECT_EQ(t->State(), dsInsert);  // still pending, for correction or Cancel
      t->Cancel();
      return e.what();
    }
  }
};
}  // namespace

TEST_F(NameGuard, EachRuleIsNamedInTheRefusal) {
  const struct {
    String Name;
    const char* Refusal;
  } cases[] = {
      {"ann", ""},
      {"Zoë 李", ""},                       // letters of any script
      {"ten chars!", ""},                  // at the limit
      {"eleven chars", "is longer than 10 characters."},
      {"ÄÄÄÄÄÄÄÄÄÄ", ""},                  // characters are counted, not bytes
      {String("a\0b", 3), "contains a control character."},
      {"tab\there", "contains a control character."},
      {"a\xC2\x85", "contains a control character."},  // U+0085, a C1 control
      {"\xE2\x80\xAEnimda", "contains a bidirectional control character."},  // U+202E
      {"ann\xE2\x81\xA6", "contains a bidirectional control character."},   // U+2066
      {"\xFF\xFE", "is not valid UTF-8."},
      {"\xC0\xAF", "is not valid UTF-8."},          // overlong '/'
      {"\xED\xA0\x80", "is not valid UTF-8."},      // a surrogate
      {"abc\xE2\x82", "is not valid UTF-8."},       // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    String expected = *c.Refusal ? String("The user name ") + c.Refusal : String();
    EXPECT_EQ(Refusal(kavUsers, "UserName", c.Name), expected);
  }
}

TEST_F(NameGuard, GroupsAndPermissionsAreCheckedAndRenamesToo) {
  EXPECT_EQ(Refusal(kavGroups, "GroupName", "bad\nname"),
            "The group name contains a control character.");
  EXPECT_EQ(Refusal(kavPermissions, "Permission", "bad\nname"),
            "The permission name contains a control character.");
  db.AddUser("ann");
  TSQLiteTable* users = db.Table(kavUsers);
  ASSERT_TRUE(users->Locate("UserName", "ann"));
  users->Edit();
  users->FieldByName("UserName")->SetAsString("ann\x7F");
  EXPECT_THROW(users->Post(), EkavSecurityError);
  users->Cancel();
  ASSERT_TRUE(users->Locate("UserName", "ann"));
}

TEST_F(NameGuard, AStoredNameIsKeptWhileOtherColumnsChange) {
  db.Security()->Connection()->ExecSQL(
      R"(INSERT INTO "Users" (UserName) VALUES ('a name stored before the limit'))");
  TSQLiteTable* users = db.Table(kavUsers);
  ASSERT_TRUE(users->Locate("UserName", "a name stored before the limit"));
  users->Edit();
  users->FieldByName("FullName")->SetAsString("Someone");
  EXPECT_NO_THROW(users->Post());
}

}  // namespace kav
