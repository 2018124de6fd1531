// Temporary passwords in the core: the schema helpers' column (added to tables made before it),
// the signed-in user's flag, its end when the user chooses a password, and what the audit trail
// keeps of it and of the policy's refusals.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <kav/core-contract/Core.h>
#include <kav/core-contract/EnabledFlag.h>
#include <kav/core-contract/PasswordHash.h>
#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/core-contract/uKavPgSecurity.h>
#include <kav/core-contract/uKavSQLiteSecurity.h>
#include "PgTestDatabase.h"
#include "TempFile.h"

namespace kav {

namespace {
const char* const kOldUsersTable = R"(CREATE TABLE "Users" ("ID" INTEGER PRIMARY KEY,
    "UserName" TEXT NOT NULL UNIQUE, "FullName" TEXT, "Password" TEXT,
    "AccessCount" INTEGER NOT NULL DEFAULT 0, "CreatedDate" DATE, "CreatedTime" TIME,
    "Enabled" BOOLEAN NOT NULL DEFAULT TRUE, "LastAccess" DATE, "LastAccessTime" TIME))";
const char* const kAddAlice =
    R"(INSERT INTO "Users" ("ID", "UserName", "FullName", "Password") VALUES (1, 'alice', 'Alice A', $1))";
const char* const kTemporary = "temporary-password-1";

struct MustChangePassword : ::testing::TestWithParam<const char*> {
  TOwned<TComponent> root{new TComponent(nullptr)};
  TTempFolder folder;
  std::optional<TPgTestDatabase> pg;
  TkavSecurityManager* m = nullptr;
  TDataSet* users = nullptr;
  std::function<void()> createSchema;  // the schema helper, run again

  // A database whose users table was made before the must-change column, with alice in it.
  void SetUp() override {
    RegisterCore();
    String hash = HashPassword(kTemporary, 1);
    if (String(GetParam()) == "PostgreSQL") {
      pg.emplace();
      TPgConnection* old = pg->Connect(root.get());
      old->ExecSQL(kOldUsersTable);
      old->ExecSQL(kAddAlice, {hash});
      auto* security = new TkavPgSecurity(root.get());
      security->Connection()->SetHost(TPgTestDatabase::Host());
      security->Connection()->SetUserName("postgres");
      security->Connection()->SetDatabaseName(pg->Name());
      CreateSecuritySchema(security->Connection());
      security->OpenTables();
      security->UseAuditTrail();
      m = security->SecurityManager();
      users = security->Table(kavUsers);
      createSchema = [security] { CreateSecuritySchema(security->Connection()); };
    } else {
      String file = folder.File("security.db");
      {
        TOwned<TSQLiteConnection> old(new TSQLiteConnection(nullptr));
        old->SetDatabaseName(file);
        old->ExecSQL(kOldUsersTable);
        old->ExecSQL(String(kAddAlice).replace(String(kAddAlice).find("$1"), 2, "?"), {hash});
      }
      auto* security = new TkavSQLiteSecurity(root.get(), file);
      CreateSecuritySchema(security->Connection());
      security->OpenTables();
      security->UseAuditTrail();
      m = security->SecurityManager();
      users = security->Table(kavUsers);
      createSchema = [security] { CreateSecuritySchema(security->Connection()); };
    }
    m->SetPasswordCost(1);
  }

  void SetFlag(const Variant& value) {
    ASSERT_TRUE(m->UserBindary()->Locate("alice"));
    users->Edit();
    users->FieldByName("MustChangePassword")->SetValue(value);
    users->Post();
  }
  std::vector<TkavAuditEntry> Entries() const { return m->AuditTrail()->Store().Page({}, 0, 50); }
};
}  // namespace

TEST_P(MustChangePassword, AnOlderTableGetsTheColumnOffForItsUsers) {
  ASSERT_NE(users->FindField("MustChangePassword"), nullptr);
  ASSERT_TRUE(m->UserBindary()->Locate("alice"));
  EXPECT_FALSE(IsEnabledValue(users->FieldByName("MustChangePassword")->Value()));
  ASSERT_TRUE(m->SignIn("alice", kTemporary));
  EXPECT_FALSE(m->MustChangePassword());
  EXPECT_NO_THROW(createSchema());  // once the column is there, nothing more to do
}

TEST_P(MustChangePassword, TheFlagHoldsUntilTheUserChoosesAPassword) {
  SetFlag(true);
  EXPECT_FALSE(m->MustChangePassword());  // nobody signed in
  ASSERT_TRUE(m->SignIn("alice", kTemporary));
  EXPECT_TRUE(m->MustChangePassword());
  m->ModifyPassword("sunflower-harbor-nine");
  EXPECT_FALSE(m->MustChangePassword());
  ASSERT_TRUE(m->UserBindary()->Locate("alice"));
  EXPECT_FALSE(IsEnabledValue(users->FieldByName("MustChangePassword")->Value()));
  // The flag's changes are in the trail; the passwords and their hashes never are.
  std::vector<TkavAuditEntry> entries = Entries();
  bool flagSet = false, flagCleared = false, changed = false;
  for (const TkavAuditEntry& e : entries) {
    for (const String& text : {e.Object, e.Before, e.After}) {
      EXPECT_EQ(text.find(kTemporary), String::npos) << e.Action;
      EXPECT_EQ(text.find("sunflower"), String::npos) << e.Action;
      EXPECT_EQ(text.find("$y$"), String::npos) << e.Action;
    }
    changed = changed || e.Action == kavAudit::OwnPasswordChanged;
    if (e.Action == kavAudit::UserEdited && e.After.find("MustChangePassword=") != String::npos)
      (e.UserName.empty() ? flagSet : flagCleared) = true;
  }
  EXPECT_TRUE(flagSet);
  EXPECT_TRUE(flagCleared);
  EXPECT_TRUE(changed);
}

TEST_P(MustChangePassword, AMissingColumnOrAnEmptySettingMeansNoUserMustChange) {
  SetFlag(true);
  for (const char* field : {"NoSuchColumn", ""}) {
    m->UserBindary()->SetMustChangePasswordField(field);
    ASSERT_TRUE(m->SignIn("alice", kTemporary));
    EXPECT_FALSE(m->MustChangePassword()) << field;
  }
  m->ModifyPassword("sunflower-harbor-nine");  // changes nothing else, refuses nothing
  EXPECT_TRUE(m->IsCurrentPassword("sunflower-harbor-nine"));
}

TEST_P(MustChangePassword, ARefusalByThePolicyIsRecordedWithItsRuleOnly) {
  ASSERT_TRUE(m->SignIn("alice", kTemporary));
  TkavPasswordVerdict verdict = m->CheckNewPassword("alice-123", "alice", "Alice A");
  EXPECT_EQ(verdict.Rule, prTooShort);
  EXPECT_TRUE(m->CheckNewPassword("sunflower-harbor-nine", "alice", "Alice A").Accepted());
  std::vector<TkavAuditEntry> entries = Entries();
  ASSERT_FALSE(entries.empty());
  const TkavAuditEntry& newest = entries.front();
  EXPECT_EQ(newest.Action, kavAudit::PasswordRefused);
  EXPECT_EQ(newest.Object, "alice");
  EXPECT_EQ(newest.After, "too short");
  EXPECT_EQ(newest.UserName, "alice");
}

INSTANTIATE_TEST_SUITE_P(Backends, MustChangePassword, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return String(info.param); });

}  // namespace kav
