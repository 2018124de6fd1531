// The audit trail on both backends: each change leaves exactly its entry, in the transaction of
// the change; refused changes leave none; pages read newest first through the filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

#include <kav/core-contract/Core.h>
#include <kav/core-contract/PasswordHash.h>
#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/core-contract/uKavPgAudit.h>
#include <kav/core-contract/uKavPgSecurity.h>
#include <kav/core-contract/uKavSQLiteAudit.h>
#include "PgTestDatabase.h"
#include "TempFile.h"

namespace kav {

namespace {
// A detail lists "Name=value" fields joined by "; ": the password column is one named Password,
// not any field whose name ends so (MustChangePassword is audited).
bool HasPasswordField(const String& detail) {
  return detail.starts_with("Password=") || detail.find("; Password=") != String::npos;
}

constexpr const char* kAddress = "192.0.2.1";

struct TExpected {
  const char* Action;
  String Object;
  String UserName = "admin";
  String Before = {};
  String After = {};  // compared when not empty
};

// Hands a write's entries on, then fails: the write they belong to must take them back with it.
class TFailingAfterAppend : public TkavAuditStore {
 public:
  explicit TFailingAfterAppend(std::shared_ptr<TkavAuditStore> store) : FStore(std::move(store)) {}
  void Append(const TkavAuditEntry& entry) override { FStore->Append(entry); }
  void AppendWrite(TDataSet* table, const std::vector<TkavAuditEntry>& entries,
                   const TForeignRecorder& foreign) override {
    FStore->AppendWrite(table, entries, foreign);
    throw Exception("disk full");
  }
  std::vector<TkavAuditEntry> Page(const TkavAuditFilter& filter, int64_t beforeId,
                                   int count) override {
    return FStore->Page(filter, beforeId, count);
  }
  void DeleteOlderThan(int64_t at) override { FStore->DeleteOlderThan(at); }
  std::vector<String> Actions() override { return FStore->Actions(); }
  void CheckForeignChanges(const std::vector<TDataSet*>& tables,
                           const TForeignRecorder& record) override {
    FStore->CheckForeignChanges(tables, record);
  }

 private:
  std::shared_ptr<TkavAuditStore> FStore;
};

struct AuditTrail : ::testing::TestWithParam<const char*> {
  TOwned<TComponent> root{new TComponent(nullptr)};
  TTempFolder folder;
  std::optional<TPgTestDatabase> pg;
  TkavSecurityManager* m = nullptr;
  TDataSet* tables[kavSecurityTableCount] = {};
  std::function<std::shared_ptr<TkavAuditStore>()> newStore;  // on the tables' connection
  std::function<void(const String&)> otherProgram;            // runs SQL on a connection of its own
  std::function<void()> createSchema;                         // the schema helper, run again

  void SetUp() override {
    RegisterCore();
    if (String(GetParam()) == "PostgreSQL") {
      pg.emplace();
      auto* security = new TkavPgSecurity(root.get());
      security->Connection()->SetHost(TPgTestDatabase::Host());
      security->Connection()->SetUserName("postgres");
      security->Connection()->SetDatabaseName(pg->Name());
      CreateSecuritySchema(security->Connection());
      security->OpenTables();
      security->UseAuditTrail();
      Bind(security);
      newStore = [security] { return std::make_shared<TkavPgAuditStore>(security->Connection()); };
      otherProgram = [this](const String& sql) { pg->Connect(root.get())->ExecSQL(sql); };
      createSchema = [security] { CreateSecuritySchema(security->Connection()); };
    } else {
      auto* security = new TkavSQLiteSecurity(root.get(), folder.File("security.db"));
      CreateSecuritySchema(security->Connection());
      security->OpenTables();
      security->UseAuditTrail();
      Bind(security);
      newStore = [security] {
        return std::make_shared<TkavSQLiteAuditStore>(security->Connection());
      };
      otherProgram = [this](const String& sql) {
        TOwned<TSQLiteConnection> other(new TSQLiteConnection(nullptr));
        other->SetDatabaseName(folder.File("security.db"));
        other->ExecSQL(sql);
      };
      createSchema = [security] { CreateSecuritySchema(security->Connection()); };
    }
    m->SetPasswordCost(1);
    m->SetClientAddress(kAddress);
    for (const char* user : {"admin", "alice", "carol", "dave"}) AddUser(user);
    Table(kavGroups)->AppendRecord({Null, "Staff"});
    Table(kavGroups)->AppendRecord({Null, "Empty"});
    Table(kavPermissions)->AppendRecord({Null, "Reports"});
    ASSERT_TRUE(m->SignIn("admin", "secret"));
  }

  template <class TSecurity>
  void Bind(TSecurity* security) {
    m = security->SecurityManager();
    for (int t = 0; t < kavSecurityTableCount; ++t)
      tables[t] = security->Table(static_cast<TkavSecurityTable>(t));
  }

  TDataSet* Table(TkavSecurityTable t) const { return tables[t]; }
  TkavAuditStore& Store() const { return m->AuditTrail()->Store(); }

  void AddUser(const String& name) {
    TDataSet* users = Table(kavUsers);
    users->Append();
    users->FieldByName("UserName")->SetAsString(name);
    users->FieldByName("Password")->SetAsString(HashPassword("secret", 1));
    users->Post();
  }
  void EditUser(const String& name, const String& field, const Variant& value) {
    ASSERT_TRUE(m->UserBindary()->Locate(name));
    TDataSet* users = Table(kavUsers);
    users->Edit();
    users->FieldByName(field)->SetValue(value);
    users->Post();
  }
  void DeleteRow(TkavSecurityTable t, const String& field, const String& value) {
    ASSERT_TRUE(Table(t)->Locate(field, value));
    Table(t)->Delete();
  }

  int64_t NewestId() const {
    std::vector<TkavAuditEntry> newest = Store().Page({}, 0, 1);
    return newest.empty() ? 0 : newest[0].Id;
  }
  // The entries after `mark`, oldest first.
  std::vector<TkavAuditEntry> Since(int64_t mark) const {
    std::vector<TkavAuditEntry> entries;
    for (const TkavAuditEntry& e : Store().Page({}, 0, 1000))
      if (e.Id > mark) entries.insert(entries.begin(), e);
    return entries;
  }
};

struct TCase {
  const char* Name;
  std::function<void(AuditTrail&)> Arrange;
  std::function<void(AuditTrail&)> Act;
  std::vector<TExpected> Entries;
};

void Nothing(AuditTrail&) {}

const TCase kCases[] = {
    {"user added",
     Nothing,
     [](AuditTrail& t) { t.AddUser("bob"); },
     {{kavAudit::UserAdded, "bob"}}},
    {"user edited: only the changed columns",
     Nothing,
     [](AuditTrail& t) { t.EditUser("alice", "FullName", "Alice A"); },
     {{kavAudit::UserEdited, "alice", "admin", "", "FullName=Alice A"}}},
    {"user renamed",
     Nothing,
     [](AuditTrail& t) { t.EditUser("dave", "UserName", "david"); },
     {{kavAudit::UserEdited, "david", "admin", "UserName=dave", "UserName=david"}}},
    {"user removed",
     Nothing,
     [](AuditTrail& t) { t.DeleteRow(kavUsers, "UserName", "carol"); },
     {{kavAudit::UserRemoved, "carol"}}},
    {"own password",
     Nothing,
     [](AuditTrail& t) { t.m->ModifyPassword("secret"); },
     {{kavAudit::OwnPasswordChanged, "admin"}}},
    {"password set by an administrator",
     Nothing,
     [](AuditTrail& t) { t.EditUser("alice", "Password", HashPassword("secret", 1)); },
     {{kavAudit::PasswordSetByAdministrator, "alice"}}},
    {"group added",
     Nothing,
     [](AuditTrail& t) {
       t.Table(kavGroups)->AppendRecord({Null, "Ops"});
     },
     {{kavAudit::GroupAdded, "Ops", "admin", "", {}}}},
    {"group edited",
     Nothing,
     [](AuditTrail& t) {
       TDataSet* groups = t.Table(kavGroups);
       ASSERT_TRUE(groups->Locate("GroupName", "Staff"));
       groups->Edit();
       groups->FieldByName("Description")->SetAsString("Everyone");
       groups->Post();
     },
     {{kavAudit::GroupEdited, "Staff", "admin", "", "Description=Everyone"}}},
    {"group removed",
     Nothing,
     [](AuditTrail& t) { t.DeleteRow(kavGroups, "GroupName", "Empty"); },
     {{kavAudit::GroupRemoved, "Empty"}}},
    {"permission granted to a user",
     Nothing,
     [](AuditTrail& t) {
       ASSERT_TRUE(t.m->UserBindary()->UserPermissions()->Grant("alice", "Reports"));
     },
     {{kavAudit::GrantedToUser, "alice: Reports"}}},
    {"permission revoked from a user",
     [](AuditTrail& t) { t.m->UserBindary()->UserPermissions()->Grant("alice", "Reports"); },
     [](AuditTrail& t) {
       ASSERT_TRUE(t.m->UserBindary()->UserPermissions()->Revoke("alice", "Reports"));
     },
     {{kavAudit::RevokedFromUser, "alice: Reports"}}},
    {"permission granted to a group",
     Nothing,
     [](AuditTrail& t) {
       ASSERT_TRUE(t.m->GroupBindary()->GroupPermissions()->Grant("Staff", "Reports"));
     },
     {{kavAudit::GrantedToGroup, "Staff: Reports"}}},
    {"permission revoked from a group",
     [](AuditTrail& t) { t.m->GroupBindary()->GroupPermissions()->Grant("Staff", "Reports"); },
     [](AuditTrail& t) {
       ASSERT_TRUE(t.m->GroupBindary()->GroupPermissions()->Revoke("Staff", "Reports"));
     },
     {{kavAudit::RevokedFromGroup, "Staff: Reports"}}},
    {"member added",
     Nothing,
     [](AuditTrail& t) {
       ASSERT_TRUE(t.m->GroupBindary()->GroupMembershipBindary()->AddMember("alice", "Staff"));
     },
     {{kavAudit::MemberAdded, "alice: Staff"}}},
    {"member removed",
     [](AuditTrail& t) {
       t.m->GroupBindary()->GroupMembershipBindary()->AddMember("alice", "Staff");
     },
     [](AuditTrail& t) {
       ASSERT_TRUE(t.m->GroupBindary()->GroupMembershipBindary()->RemoveMember("alice", "Staff"));
     },
     {{kavAudit::MemberRemoved, "alice: Staff"}}},
    {"form policy recorded",
     Nothing,
     [](AuditTrail& t) {
       t.m->PermissionBindary()->RecordPolicy("EditOrders", "btnSave", "OrdersForm",
                                              kavPolicyEnable);
     },
     {{kavAudit::PolicyRecorded, "EditOrders"}}},
    {"form policy changed",
     [](AuditTrail& t) {
       t.m->PermissionBindary()->RecordPolicy("EditOrders", "btnSave", "OrdersForm",
                                              kavPolicyEnable);
     },
     [](AuditTrail& t) {
       t.m->PermissionBindary()->RecordPolicy("EditOrders", "btnSave,btnDrop", "OrdersForm",
                                              kavPolicyEnable);
     },
     {{kavAudit::PolicyChanged, "EditOrders", "admin", "Item=btnSave", "Item=btnSave,btnDrop"}}},
    {"form policy removed",
     [](AuditTrail& t) {
       t.m->PermissionBindary()->RecordPolicy("EditOrders", "btnSave", "OrdersForm",
                                              kavPolicyEnable);
     },
     [](AuditTrail& t) { t.DeleteRow(kavPermissions, "Permission", "EditOrders"); },
     {{kavAudit::PolicyRemoved, "EditOrders"}}},
    {"sign-in",
     [](AuditTrail& t) { t.m->SignOut(); },
     [](AuditTrail& t) { ASSERT_TRUE(t.m->SignIn("alice", "secret")); },
     {{kavAudit::SignIn, "alice", "alice"}}},
    {"sign-in refused, with the name typed",
     [](AuditTrail& t) { t.m->SignOut(); },
     [](AuditTrail& t) { ASSERT_FALSE(t.m->SignIn("alise", "secret")); },
     {{kavAudit::SignInRefused, "alise", ""}}},
    {"sign-out", Nothing, [](AuditTrail& t) { t.m->SignOut(); }, {{kavAudit::SignOut, "admin"}}},
};
}  // namespace

// Passwords are set again to the same one under a new hash, so every case can sign in.
TEST_P(AuditTrail, EachChangeLeavesExactlyItsEntry) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    if (m->SignedInUser() != "admin") {
      ASSERT_TRUE(m->SignIn("admin", "secret"));
    }
    c.Arrange(*this);
    int64_t mark = NewestId();
    c.Act(*this);
    std::vector<TkavAuditEntry> entries = Since(mark);
    ASSERT_EQ(entries.size(), c.Entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const TkavAuditEntry& got = entries[i];
      const TExpected& want = c.Entries[i];
      EXPECT_EQ(got.Action, want.Action);
      EXPECT_EQ(got.Object, want.Object);
      EXPECT_EQ(got.UserName, want.UserName);
      EXPECT_EQ(got.ClientAddress, kAddress);
      if (!want.After.empty() || !want.Before.empty()) {
        EXPECT_EQ(got.Before, want.Before);
        EXPECT_EQ(got.After, want.After);
      }
    }
  }
  // Every detail leaves the password column out; seeding added users with one.
  for (const TkavAuditEntry& e : Store().Page({}, 0, 1000)) {
    EXPECT_FALSE(HasPasswordField(e.Before)) << e.Action;
    EXPECT_FALSE(HasPasswordField(e.After)) << e.Action;
    EXPECT_EQ(e.After.find('$'), String::npos) << e.Action;
  }
}

TEST_P(AuditTrail, AnAdditionShowsTheRowWithoutItsPassword) {
  int64_t mark = NewestId();
  AddUser("bob");
  std::vector<TkavAuditEntry> entries = Since(mark);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].After.find("UserName=bob"), String::npos) << entries[0].After;
  EXPECT_FALSE(HasPasswordField(entries[0].After)) << entries[0].After;
  EXPECT_EQ(entries[0].Before, "");
}

// A name typed at sign-in, and any text typed into a row, is recorded with its control and
// bidirectional characters escaped, so it cannot reorder, break or hide the entry around it.
TEST_P(AuditTrail, TypedTextIsRecordedWithControlCharactersEscaped) {
  const String typed = "eve\u202Etxt.exe\nsign-in by admin";
  const String recorded = "eve\\u202Etxt.exe\\u000Asign-in by admin";
  int64_t mark = NewestId();
  EXPECT_FALSE(m->SignIn(typed, "wrong"));
  EditUser("alice", "FullName", typed);
  std::vector<TkavAuditEntry> entries = Since(mark);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Action, kavAudit::SignInRefused);
  EXPECT_EQ(entries[0].Object, recorded);
  EXPECT_EQ(entries[1].After, "FullName=" + recorded);
}

// Column names are settings compared with A-Z folded: a setting spelt otherwise than the table's
// column still keeps the column out of every detail.
TEST_P(AuditTrail, HiddenColumnsStayHiddenWhateverTheLetterCaseOfTheirSetting) {
  TkavUserBindary* users = m->UserBindary();
  for (const char* spelling : {"password", "PASSWORD", "pAssWord"}) {
    SCOPED_TRACE(spelling);
    users->SetPasswordField(spelling);
    users->SetAccessCountField("accesscount");
    int64_t mark = NewestId();
    AddUser(String("bob_") + spelling);
    EditUser("alice", "Password", HashPassword("secret", 1));
    EditUser("alice", "AccessCount", 7);
    std::vector<TkavAuditEntry> entries = Since(mark);
    ASSERT_FALSE(entries.empty());
    for (const TkavAuditEntry& e : entries) {
      for (const String& detail : {e.Before, e.After}) {
        EXPECT_EQ(detail.find('$'), String::npos) << e.Action << ": " << detail;
        EXPECT_EQ(detail.find("AccessCount"), String::npos) << e.Action << ": " << detail;
      }
    }
  }
}

TEST_P(AuditTrail, ARefusedChangeLeavesNoEntry) {
  const std::pair<const char*, std::function<void()>> refusals[] = {
      {"grant to an unknown user",
       [&] { EXPECT_FALSE(m->UserBindary()->UserPermissions()->Grant("nobody", "Reports")); }},
      {"grant of an unknown permission",
       [&] { EXPECT_FALSE(m->UserBindary()->UserPermissions()->Grant("alice", "Nothing")); }},
      {"membership of an unknown group",
       [&] {
         EXPECT_FALSE(m->GroupBindary()->GroupMembershipBindary()->AddMember("alice", "None"));
       }},
      {"revoke of a grant that is not there",
       [&] { EXPECT_FALSE(m->UserBindary()->UserPermissions()->Revoke("alice", "Reports")); }},
      {"a user name taken",
       [&] {
         EXPECT_THROW(AddUser("alice"), EDatabaseError);
         Table(kavUsers)->Cancel();
       }},
      {"a policy name governing another form",
       [&] {
         EXPECT_THROW(m->PermissionBindary()->RecordPolicy("Reports", "x", "Other", kavPolicyShow),
                      EkavSecurityError);
       }},
  };
  m->PermissionBindary()->RecordPolicy("Reports", "btn", "ReportsForm", kavPolicyShow);
  for (const auto& [name, refuse] : refusals) {
    SCOPED_TRACE(name);
    int64_t mark = NewestId();
    refuse();
    EXPECT_TRUE(Since(mark).empty());
  }
}

// The entry is written, then the store fails: the change and its entry go together.
TEST_P(AuditTrail, AFailingWriteAfterTheEntryLeavesNeither) {
  m->SetAuditStore(std::make_shared<TFailingAfterAppend>(newStore()));
  const std::pair<const char*, std::function<void()>> writes[] = {
      {"grant", [&] { m->UserBindary()->UserPermissions()->Grant("alice", "Reports"); }},
      {"user added", [&] { AddUser("bob"); }},
      {"user removed", [&] { DeleteRow(kavUsers, "UserName", "carol"); }},
  };
  int64_t mark = NewestId();
  int users = Table(kavUsers)->RecordCount();
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    EXPECT_THROW(write(), Exception);
    if (Table(kavUsers)->State() != dsBrowse) Table(kavUsers)->Cancel();
  }
  EXPECT_TRUE(Since(mark).empty());
  EXPECT_FALSE(m->UserBindary()->UserPermissions()->Locate(VarArrayOf({"alice", "Reports"})));
  Table(kavUsers)->Close();
  Table(kavUsers)->Open();
  EXPECT_EQ(Table(kavUsers)->RecordCount(), users);
}

// The database itself refuses the entry (here a rule on the table it goes to): the entry may reach
// the server only with the write's commit, and the change must go with it.
TEST_P(AuditTrail, AnEntryTheDatabaseRefusesLeavesNeither) {
  otherProgram(String(GetParam()) == "PostgreSQL"
                   ? R"(ALTER TABLE "AuditTrail" ADD CONSTRAINT "NoReports"
                          CHECK ("Object" NOT LIKE '%Reports%') NOT VALID)"
                   : R"(CREATE TRIGGER "NoReports" BEFORE INSERT ON "AuditPending"
                          WHEN NEW."Object" LIKE '%Reports%'
                          BEGIN SELECT RAISE(ABORT, 'no reports'); END)");
  int64_t mark = NewestId();
  EXPECT_THROW(m->UserBindary()->UserPermissions()->Grant("alice", "Reports"), EDatabaseError);
  EXPECT_TRUE(Since(mark).empty());
  EXPECT_FALSE(m->UserBindary()->UserPermissions()->Locate(VarArrayOf({"alice", "Reports"})));
  EXPECT_TRUE(m->GroupBindary()->GroupMembershipBindary()->AddMember("alice", "Staff"));
  ASSERT_EQ(Since(mark).size(), 1u);
  EXPECT_EQ(Since(mark)[0].Action, kavAudit::MemberAdded);
}

TEST_P(AuditTrail, WithoutAStoreNothingIsRecorded) {
  auto store = newStore();
  m->SetAuditStore(nullptr);
  EXPECT_EQ(m->AuditTrail(), nullptr);
  int64_t before = store->Page({}, 0, 1).at(0).Id;
  AddUser("bob");
  EXPECT_TRUE(m->UserBindary()->UserPermissions()->Grant("bob", "Reports"));
  m->SignOut();
  EXPECT_TRUE(m->SignIn("bob", "secret"));
  EXPECT_EQ(store->Page({}, 0, 1).at(0).Id, before);
}

// Entries at known times: "alice" and "bob" take turns, one entry a minute.
TEST_P(AuditTrail, PagesRunNewestFirstThroughTheFilters) {
  int64_t now = 1'800'000'000'000;
  m->AuditTrail()->SetClock([&] { return now; });
  std::vector<int64_t> ids;
  m->SignOut();
  for (int i = 0; i < 20; ++i) {
    now += 60'000;
    m->AuditTrail()->Record(i % 2 ? kavAudit::MemberAdded : kavAudit::UserAdded,
                            "object " + IntToStr(i));
  }
  TkavAuditStore& store = Store();
  std::vector<TkavAuditEntry> newest = store.Page({}, 0, 5);
  ASSERT_EQ(newest.size(), 5u);
  EXPECT_EQ(newest[0].Object, "object 19");
  EXPECT_EQ(newest[4].Object, "object 15");
  std::vector<TkavAuditEntry> next = store.Page({}, newest[4].Id, 5);
  ASSERT_EQ(next.size(), 5u);
  EXPECT_EQ(next[0].Object, "object 14");

  TkavAuditFilter members{"", kavAudit::MemberAdded, 0, 0};
  std::vector<TkavAuditEntry> filtered = store.Page(members, 0, 100);
  ASSERT_EQ(filtered.size(), 10u);
  EXPECT_EQ(filtered[0].Object, "object 19");
  EXPECT_EQ(filtered[9].Object, "object 1");

  int64_t start = 1'800'000'000'000;
  TkavAuditFilter span{"", "", start + 3 * 60'000, start + 5 * 60'000};
  std::vector<TkavAuditEntry> inSpan = store.Page(span, 0, 100);
  ASSERT_EQ(inSpan.size(), 3u);
  EXPECT_EQ(inSpan[0].Object, "object 4");
  EXPECT_EQ(inSpan[2].Object, "object 2");

  TkavAuditFilter byAdmin{"admin", "", 0, 0};
  for (const TkavAuditEntry& e : store.Page(byAdmin, 0, 1000)) EXPECT_EQ(e.UserName, "admin");
  TkavAuditFilter byNobody{"", kavAudit::UserAdded, start + 60'000, 0};
  for (const TkavAuditEntry& e : store.Page(byNobody, 0, 1000)) EXPECT_EQ(e.UserName, "");
}

// An entry is found by what it is about as well as by who acted, names with A-Z folded: a grant
// to a user by that user and by the permission, a membership by the user and by the group.
TEST_P(AuditTrail, FiltersFindWhatAnEntryIsAboutWhateverTheLetterCase) {
  ASSERT_TRUE(m->UserBindary()->UserPermissions()->Grant("alice", "Reports"));
  ASSERT_TRUE(m->GroupBindary()->GroupMembershipBindary()->AddMember("alice", "Staff"));
  ASSERT_TRUE(m->GroupBindary()->GroupPermissions()->Grant("Staff", "Reports"));
  EditUser("carol", "FullName", "Carol C.");
  ASSERT_TRUE(m->SignIn("alice", "secret"));
  using namespace kavAudit;
  struct {
    const char* actor;
    TkavAuditSubjectKind kind;
    const char* subject;
    std::vector<String> actions;  // newest first
  } cases[] = {
      {"", askUser, "ALICE", {SignIn, MemberAdded, GrantedToUser, UserAdded}},
      {"", askGroup, "staff", {GrantedToGroup, MemberAdded, GroupAdded}},
      {"", askPermission, "rEPORTS", {GrantedToGroup, GrantedToUser, PermissionAdded}},
      {"", askUser, "Staff", {}},
      {"Admin", askUser, "carol", {UserEdited}},
      {"ALICE", askUser, "alice", {SignIn}},
      {"nobody", askUser, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(String(c.actor) + "/" + c.subject);
    TkavAuditFilter filter;
    filter.UserName = c.actor;
    filter.Subject = c.subject;
    filter.SubjectKind = c.kind;
    std::vector<String> actions;
    for (const TkavAuditEntry& e : Store().Page(filter, 0, 100)) actions.push_back(e.Action);
    EXPECT_EQ(actions, c.actions);
  }
}

// Enough entries that most have moved from the newest ones' table into the trail's own; the
// newest has an action of its own.
TEST_P(AuditTrail, TheActionsAreTheTrailsDistinctActionsInOrder) {
  for (int i = 0; i < 300; ++i)
    m->AuditTrail()->Record(i % 3 ? "sample data added" : kavAudit::PolicyChanged, "x");
  m->AuditTrail()->Record("an action of the newest entry alone", "x");
  std::vector<String> expected;
  for (const TkavAuditEntry& e : Store().Page({}, 0, 1000)) expected.push_back(e.Action);
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  EXPECT_EQ(Store().Actions(), expected);
  EXPECT_EQ(AuditActionWords(kavAudit::GrantedToUser), "Granted a permission to a user");
  EXPECT_EQ(AuditActionWords("sample data added"), "sample data added");
  EXPECT_EQ(AuditActionWords(kavAudit::SecondStepReset), "Reset a user's two-step sign-in");
}

// A trail written before entries kept their keys gets them from the schema helper, from who
// acted and from the names its entries' objects hold.
TEST_P(AuditTrail, TheSchemaHelperGivesAnEarlierTrailItsKeys) {
  ASSERT_TRUE(m->UserBindary()->UserPermissions()->Grant("alice", "Reports"));
  ASSERT_TRUE(m->GroupBindary()->GroupMembershipBindary()->AddMember("alice", "Staff"));
  m->AuditTrail()->Record(kavAudit::SignOut, "alice");
  const bool onPg = String(GetParam()) == "PostgreSQL";
  for (const char* index : {"AuditTrailByActor", "AuditTrailAboutUser", "AuditTrailAboutGroup",
                            "AuditTrailAboutPermission"})
    otherProgram(String(R"(DROP INDEX ")") + index + "\"");
  for (const char* table : onPg ? std::vector<const char*>{"AuditTrail"}
                                : std::vector<const char*>{"AuditTrail", "AuditPending"})
    for (const char* key : {"ActorKey", "UserKey", "GroupKey", "PermissionKey"})
      otherProgram(String("ALTER TABLE \"") + table + "\" DROP COLUMN \"" + key + "\"");
  otherProgram(R"(CREATE INDEX "AuditTrailByUser" ON "AuditTrail" ("UserName"))");

  createSchema();
  using namespace kavAudit;
  auto actionsAbout = [&](TkavAuditSubjectKind kind, const char* subject, const char* actor = "") {
    TkavAuditFilter filter;
    filter.UserName = actor;
    filter.Subject = subject;
    filter.SubjectKind = kind;
    std::vector<String> actions;
    for (const TkavAuditEntry& e : Store().Page(filter, 0, 100)) actions.push_back(e.Action);
    return actions;
  };
  EXPECT_EQ(actionsAbout(askUser, "Alice"),
            (std::vector<String>{SignOut, MemberAdded, GrantedToUser, UserAdded}));
  EXPECT_EQ(actionsAbout(askGroup, "STAFF", "admin"), (std::vector<String>{MemberAdded}));
  EXPECT_EQ(actionsAbout(askPermission, "reports"),
            (std::vector<String>{GrantedToUser, PermissionAdded}));
  // New entries get their keys as before.
  ASSERT_TRUE(m->GroupBindary()->GroupPermissions()->Grant("Staff", "Reports"));
  EXPECT_EQ(actionsAbout(askPermission, "Reports"),
            (std::vector<String>{GrantedToGroup, GrantedToUser, PermissionAdded}));
}

// The daily work runs a day after the trail was made, then a day after it last ran.
TEST_P(AuditTrail, RetentionDropsOldEntriesAtOnceAndThenDaily) {
  int64_t day = TkavAuditTrail::kDay;
  int64_t now = 1'800'000'000'000;
  auto clock = [&] { return now; };
  m->AuditTrail()->SetClock(clock);
  m->AuditTrail()->Record(kavAudit::UserAdded, "old");
  now += 10 * day;
  m->AuditTrail()->Record(kavAudit::UserAdded, "newer");
  m->SetAuditStore(newStore());  // a trail made now
  TkavAuditTrail* trail = m->AuditTrail();
  trail->SetClock(clock);
  trail->SetRetentionDays(5);
  auto oldest = [&] { return Store().Page({}, 0, 1000).back().Object; };
  EXPECT_EQ(oldest(), "newer");
  now += day - 1;
  EXPECT_FALSE(trail->RunDueWork()) << "a day has not passed";
  now += 1;
  EXPECT_TRUE(trail->RunDueWork());
  EXPECT_EQ(oldest(), "newer");  // a day old
  now += 3 * day;
  trail->Record(kavAudit::UserAdded, "recent");
  EXPECT_TRUE(trail->RunDueWork());
  now += day / 2;
  EXPECT_FALSE(trail->RunDueWork()) << "ran less than a day ago";
  now += 2 * day;
  EXPECT_TRUE(trail->RunDueWork());
  EXPECT_EQ(oldest(), "recent");  // "newer" is six days old
  trail->SetRetentionDays(0);
  now += 100 * day;
  EXPECT_TRUE(trail->RunDueWork());
  EXPECT_EQ(oldest(), "recent");
}

// The daily work also finds changes by other programs.
TEST_P(AuditTrail, TheDailyWorkFindsChangesByAnotherProgram) {
  int64_t now = 1'800'000'000'000;
  m->SetAuditStore(newStore());
  TkavAuditTrail* trail = m->AuditTrail();
  trail->SetClock([&] { return now; });
  otherProgram(R"(INSERT INTO "Groups" ("GroupName") VALUES ('Outsiders'))");
  int64_t mark = NewestId();
  now += TkavAuditTrail::kDay;
  EXPECT_TRUE(trail->RunDueWork());
  std::vector<TkavAuditEntry> entries = Since(mark);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Action, kavAudit::ChangedByAnotherProgram);
  EXPECT_EQ(entries[0].Object, "Groups");
}

// Writes past the trail show once, by table, by nobody; the trail's own writes never do.
TEST_P(AuditTrail, ChangesByAnotherProgramAreRecordedWithTheTablesName) {
  TkavAuditTrail* trail = m->AuditTrail();
  int64_t mark = NewestId();
  trail->CheckForeignChanges();
  EXPECT_TRUE(Since(mark).empty());

  otherProgram(R"(UPDATE "Users" SET "FullName" = 'changed' WHERE "UserName" = 'alice')");
  otherProgram(R"(DELETE FROM "GroupMembership")");  // no row: no count on SQLite
  otherProgram(R"(INSERT INTO "Groups" ("GroupName") VALUES ('Outsiders'))");
  EXPECT_TRUE(m->UserBindary()->UserPermissions()->Grant("alice", "Reports"));
  mark = NewestId();
  trail->CheckForeignChanges();
  std::vector<TkavAuditEntry> entries = Since(mark);
  std::vector<String> tables;
  for (const TkavAuditEntry& e : entries) {
    EXPECT_EQ(e.Action, kavAudit::ChangedByAnotherProgram);
    EXPECT_EQ(e.UserName, "");
    tables.push_back(e.Object);
  }
  std::vector<String> expected = {"Users", "Groups"};
  if (String(GetParam()) == "PostgreSQL") expected = {"Users", "Groups", "GroupMembership"};
  std::sort(tables.begin(), tables.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tables, expected);

  mark = NewestId();
  trail->CheckForeignChanges();
  EXPECT_TRUE(Since(mark).empty());
}

// A write of the trail's own to a table that another program wrote since the last check never
// notes that change as its own: the write finds it (SQLite) or leaves it for the check to find
// (PostgreSQL, where finding it would cost every write a read of the counter), once.
TEST_P(AuditTrail, AnOwnWriteAfterAnotherProgramsFindsItsChange) {
  otherProgram(
      R"(INSERT INTO "UserPermissions" ("UserName", "Permission") VALUES ('dave', 'Reports'))");
  int64_t mark = NewestId();
  EXPECT_TRUE(m->UserBindary()->UserPermissions()->Grant("alice", "Reports"));
  EXPECT_TRUE(m->UserBindary()->UserPermissions()->Grant("carol", "Reports"));
  m->AuditTrail()->CheckForeignChanges();
  std::vector<String> actions;
  for (const TkavAuditEntry& e : Since(mark)) actions.push_back(e.Action + " " + e.Object);
  std::sort(actions.begin(), actions.end());
  EXPECT_EQ(actions, (std::vector<String>{"changed by another program UserPermissions",
                                          "permission granted to user alice: Reports",
                                          "permission granted to user carol: Reports"}));
  mark = NewestId();
  m->AuditTrail()->CheckForeignChanges();
  EXPECT_TRUE(Since(mark).empty());
  EXPECT_TRUE(m->UserBindary()->UserPermissions()->Revoke("alice", "Reports"));
  ASSERT_EQ(Since(mark).size(), 1u);
  EXPECT_EQ(Since(mark)[0].Action, kavAudit::RevokedFromUser);
}

// Entries of one millisecond keep the order they were made in, across pages; time bounds at the
// ends of the range neither fail nor lose entries.
TEST_P(AuditTrail, EntriesOfOneMillisecondKeepTheirOrder) {
  const int64_t now = 1'800'000'000'000;
  m->AuditTrail()->SetClock([&] { return now; });
  for (int i = 0; i < 5; ++i) m->AuditTrail()->Record(kavAudit::UserAdded, "same " + IntToStr(i));
  std::vector<String> objects;
  for (int64_t before = 0;;) {
    std::vector<TkavAuditEntry> page = Store().Page({"", kavAudit::UserAdded, now, now}, before, 2);
    if (page.empty()) break;
    for (const TkavAuditEntry& e : page) objects.push_back(e.Object);
    before = page.back().Id;
  }
  EXPECT_EQ(objects, (std::vector<String>{"same 4", "same 3", "same 2", "same 1", "same 0"}));

  const int64_t most = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(Store().Page({"", kavAudit::UserAdded, now, most}, 0, 100).size(), 5u);
  const size_t all = Store().Page({"", kavAudit::UserAdded, 0, 0}, 0, 100).size();
  EXPECT_EQ(Store().Page({"", kavAudit::UserAdded, -most, now}, 0, 100).size(), all);
  EXPECT_TRUE(Store().Page({"", "", most, most}, 0, 100).empty());
  Store().DeleteOlderThan(-most);
  EXPECT_EQ(Store().Page({"", kavAudit::UserAdded, now, now}, 0, 100).size(), 5u);
}

// Entries go on in order whatever the store does with the newest of them (SQLite moves them
// into the trail's table in batches, inside the write that brings a batch about).
TEST_P(AuditTrail, ManyEntriesPageInOrderAcrossBatches) {
  int64_t now = 1'800'000'000'000;
  m->AuditTrail()->SetClock([&] { return now; });
  const int count = 600;
  for (int i = 0; i < count; ++i) {
    now += i % 3 == 0 ? 0 : 1000;  // some share their millisecond
    if (i % 100 == 50) {
      EXPECT_TRUE(m->UserBindary()->UserPermissions()->Grant("alice", "Reports"));
      EXPECT_TRUE(m->UserBindary()->UserPermissions()->Revoke("alice", "Reports"));
    }
    m->AuditTrail()->Record(kavAudit::UserAdded, "entry " + IntToStr(i));
  }
  std::vector<String> objects;
  for (int64_t before = 0;;) {
    std::vector<TkavAuditEntry> page = Store().Page({"", kavAudit::UserAdded, 0, 0}, before, 70);
    if (page.empty()) break;
    for (const TkavAuditEntry& e : page) objects.push_back(e.Object);
    before = page.back().Id;
  }
  ASSERT_GE(objects.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(objects[static_cast<size_t>(i)], "entry " + IntToStr(count - 1 - i));
  EXPECT_EQ(Store().Page({"", kavAudit::GrantedToUser, 0, 0}, 0, 100).size(), 6u);
  if (pg) return;
  TOwned<TSQLiteConnection> file(new TSQLiteConnection(nullptr));
  file->SetDatabaseName(folder.File("security.db"));
  int64_t pending = -1;
  file->Run(R"(SELECT count(*) FROM "AuditPending")", {},
            [&](const TSQLiteStatement& row) { pending = row.ColumnInteger(0); });
  EXPECT_LT(pending, 300) << "the newest entries were moved in batches";
}

// A database written by the earlier layout (ids in the order of writing, a time index, the noted
// counts in a table of their own) is brought to this one by the schema helper: nothing is lost,
// the order, the time filter and the retention hold for the old entries, and the noted counts
// go on, so the next write finds no other program's change.
TEST_P(AuditTrail, TheSchemaHelperUpgradesAnEarlierTrail) {
  int64_t now = 1'800'000'000'000;
  m->AuditTrail()->SetClock([&] { return now; });
  for (int i = 0; i < 4; ++i) {
    now += 60'000;
    m->AuditTrail()->Record(kavAudit::UserAdded, "old " + IntToStr(i));
  }
  EXPECT_TRUE(m->UserBindary()->UserPermissions()->Grant("alice", "Reports"));
  std::vector<String> before;
  for (const TkavAuditEntry& e : Store().Page({}, 0, 1000)) before.push_back(e.Object);

  const bool onPg = String(GetParam()) == "PostgreSQL";
  otherProgram(R"(UPDATE "AuditTrail" SET "ID" =
      (SELECT count(*) FROM "AuditTrail" b WHERE b."ID" <= "AuditTrail"."ID"))");
  otherProgram(R"(CREATE INDEX "AuditTrailByAt" ON "AuditTrail" ("At"))");
  otherProgram(R"(CREATE TABLE "AuditCounts" ("TableName" TEXT PRIMARY KEY,
      "Changes" BIGINT NOT NULL))");
  otherProgram(onPg ? R"(INSERT INTO "AuditCounts" SELECT relname, noted
                         FROM kav_change_counts JOIN pg_class ON oid = table_id
                         WHERE noted IS NOT NULL)"
                    : R"(INSERT INTO "AuditCounts" SELECT table_name, noted
                         FROM kav_change_counts WHERE noted IS NOT NULL)");
  otherProgram("ALTER TABLE kav_change_counts DROP COLUMN noted");

  createSchema();
  std::vector<String> after;
  for (const TkavAuditEntry& e : Store().Page({}, 0, 1000)) after.push_back(e.Object);
  EXPECT_EQ(after, before);
  int64_t start = 1'800'000'000'000;
  std::vector<TkavAuditEntry> span = Store().Page({"", "", start + 120'000, start + 180'000}, 0, 9);
  ASSERT_EQ(span.size(), 2u);
  EXPECT_EQ(span[0].Object, "old 2");
  EXPECT_EQ(span[1].Object, "old 1");

  int64_t mark = NewestId();
  EXPECT_TRUE(m->UserBindary()->UserPermissions()->Revoke("alice", "Reports"));
  std::vector<TkavAuditEntry> entries = Since(mark);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Action, kavAudit::RevokedFromUser);
  Store().DeleteOlderThan(start + 120'000);
  EXPECT_EQ(Store().Page({}, 0, 1000).back().Object, "old 1");
}

INSTANTIATE_TEST_SUITE_P(Backends, AuditTrail, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return String(info.param); });

}  // namespace kav
