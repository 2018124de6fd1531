#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/core-contract/uKavTotp.h>
#include "SecurityDatabase.h"

namespace kav {

namespace {
const String kSecret = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP";

struct SecondStep : ::testing::Test {
  TSecurityDatabase db;
  TkavSecurityManager* m = db.Manager();
  int64_t now = 1767225600;  // a step boundary

  SecondStep() {
    m->SignInThrottle().SetClock([this] { return now; });
    db.AddUser("alice", "pw");
  }

  String CodeAt(int64_t seconds) const {
    return TotpCode(Base32Decode(kSecret), TotpStep(seconds));
  }
  String Code() const { return CodeAt(now); }

  // Enrols alice at the current step and signs her out; the recovery codes.
  std::vector<String> Enrol() {
    EXPECT_TRUE(m->SignIn("alice", "pw"));
    std::vector<String> codes = m->EnrolSecondStep(kSecret, Code());
    m->SignOut();
    now += kavTotpStepSeconds;  // the enrolling code's step is used
    return codes;
  }

  int64_t AccessCount() {
    return m->UserBindary()->DataSet()->Lookup("UserName", "alice", "AccessCount").AsInteger();
  }
};
}  // namespace

TEST_F(SecondStep, SignInWaitsForTheCodeOfAnEnrolledUser) {
  Enrol();
  int64_t accesses = AccessCount();
  EXPECT_FALSE(m->SignIn("alice", "pw"));
  EXPECT_TRUE(m->CodeDue());
  EXPECT_EQ(m->CodeDueFor(), "alice");
  EXPECT_FALSE(m->SignedIn());
  EXPECT_FALSE(m->HasPermission("anything"));
  EXPECT_EQ(AccessCount(), accesses);  // not counted until the code is given

  EXPECT_FALSE(m->CompleteSignIn("000000"));
  EXPECT_TRUE(m->CodeDue());
  EXPECT_FALSE(m->SignedIn());
  EXPECT_TRUE(m->CompleteSignIn(Code()));
  EXPECT_FALSE(m->CodeDue());
  EXPECT_EQ(m->SignedInUser(), "alice");
  EXPECT_EQ(AccessCount(), accesses + 1);
}

TEST_F(SecondStep, AnAccountDisabledBeforeTheCodeIsNotSignedIn) {
  Enrol();
  ASSERT_FALSE(m->SignIn("alice", "pw"));
  TOwned<TComponent> owner(new TComponent(nullptr));
  TkavSQLiteSecurity* admin = db.Open(owner.get());
  ASSERT_TRUE(admin->SecurityManager()->UserBindary()->Locate("alice"));
  admin->Table(kavUsers)->Edit();
  admin->Table(kavUsers)->FieldByName("Enabled")->SetAsBoolean(false);
  admin->Table(kavUsers)->Post();
  EXPECT_FALSE(m->CompleteSignIn(Code()));
  EXPECT_FALSE(m->SignedIn());
}

TEST_F(SecondStep, NoCodeIsDueAfterAWrongPasswordOrForOthers) {
  Enrol();
  db.AddUser("bob", "pw");
  EXPECT_FALSE(m->SignIn("alice", "wrong"));
  EXPECT_FALSE(m->CodeDue());
  EXPECT_FALSE(m->CompleteSignIn(Code()));
  EXPECT_FALSE(m->SignedIn());
  EXPECT_TRUE(m->SignIn("bob", "pw"));  // no second step: signed in at once
  EXPECT_FALSE(m->CodeDue());
  // A code due is forgotten by the next sign-in and by signing out.
  EXPECT_FALSE(m->SignIn("alice", "pw"));
  m->SignOut();
  EXPECT_FALSE(m->CompleteSignIn(Code()));
}

TEST_F(SecondStep, EachCodeWorksOnceWithinTheWindow) {
  Enrol();
  ASSERT_FALSE(m->SignIn("alice", "pw"));
  String code = Code();
  ASSERT_TRUE(m->CompleteSignIn(code));
  m->SignOut();
  ASSERT_FALSE(m->SignIn("alice", "pw"));
  EXPECT_FALSE(m->CompleteSignIn(code)) << "the same code again";
  EXPECT_FALSE(m->CompleteSignIn(CodeAt(now - kavTotpStepSeconds))) << "an earlier step";
  EXPECT_TRUE(m->CompleteSignIn(CodeAt(now + kavTotpStepSeconds))) << "the next step";
  m->SignOut();
  // Another session of the same file sees the step used.
  TOwned<TComponent> owner(new TComponent(nullptr));
  TkavSecurityManager* other = db.Open(owner.get())->SecurityManager();
  other->SignInThrottle().SetClock([this] { return now; });
  ASSERT_FALSE(other->SignIn("alice", "pw"));
  EXPECT_FALSE(other->CompleteSignIn(CodeAt(now + kavTotpStepSeconds)));
}

TEST_F(SecondStep, RecoveryCodesAreKeptAsHashesAndWorkOnce) {
  std::vector<String> codes = Enrol();
  ASSERT_EQ(codes.size(), size_t(kavRecoveryCodeCount));
  EXPECT_EQ(std::set<String>(codes.begin(), codes.end()).size(), codes.size());
  TSQLiteTable* table = db.Security()->RecoveryCodeTable();
  for (table->First(); !table->Eof(); table->Next()) {
    String stored = table->FieldByName("CodeHash")->AsString();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), stored), 0);
    EXPECT_EQ(stored.size(), 64u);
  }
  db.AddUser("bob", "pw");
  ASSERT_FALSE(m->SignIn("alice", "pw"));
  int64_t accesses = AccessCount();
  ASSERT_TRUE(m->UserBindary()->Locate("bob"));  // the cursor moved on meanwhile
  EXPECT_TRUE(m->CompleteSignIn(codes[3]));
  EXPECT_EQ(AccessCount(), accesses + 1);
  EXPECT_EQ(m->UserBindary()->DataSet()->Lookup("UserName", "bob", "AccessCount").AsInteger(), 0);
  m->SignOut();
  ASSERT_FALSE(m->SignIn("alice", "pw"));
  EXPECT_FALSE(m->CompleteSignIn(codes[3])) << "used already";
  // Typed without dashes and in small letters, another one works.
  String typed = codes[4];
  std::erase(typed, '-');
  std::transform(typed.begin(), typed.end(), typed.begin(), ::tolower);
  EXPECT_TRUE(m->CompleteSignIn(typed));
}

TEST_F(SecondStep, EnrolmentStoresNothingWithoutTheCurrentCode) {
  ASSERT_TRUE(m->SignIn("alice", "pw"));
  EXPECT_TRUE(m->EnrolSecondStep(kSecret, CodeAt(now + 5 * kavTotpStepSeconds)).empty());
  EXPECT_FALSE(m->SecondStep().Enrolled("alice"));
  EXPECT_FALSE(db.Security()->RecoveryCodeTable()->Active());  // nothing was written
  m->SignOut();
  EXPECT_TRUE(m->SignIn("alice", "pw"));
  EXPECT_THROW(TkavSecurityManager(nullptr).EnrolSecondStep(kSecret, Code()), EkavSecurityError);
}

TEST_F(SecondStep, WrongCodesAreThrottledApartFromPasswords) {
  Enrol();
  m->SetClientAddress("10.0.0.1");
  for (int i = 0; i < 4; ++i) {
    ASSERT_FALSE(m->SignIn("alice", "pw"));  // a right password clears no code failure
    ASSERT_FALSE(m->CompleteSignIn("000000"));
  }
  ASSERT_FALSE(m->SignIn("alice", "pw"));
  EXPECT_THROW(m->CompleteSignIn(Code()), EkavSignInThrottled);
  now += 60;
  ASSERT_FALSE(m->SignIn("alice", "pw"));
  EXPECT_TRUE(m->CompleteSignIn(Code()));
}

TEST_F(SecondStep, TurningOffNeedsACodeAndAResetForgetsEverything) {
  Enrol();
  ASSERT_FALSE(m->SignIn("alice", "pw"));
  ASSERT_TRUE(m->CompleteSignIn(Code()));
  now += kavTotpStepSeconds;
  EXPECT_FALSE(m->TurnOffSecondStep("000000"));
  EXPECT_TRUE(m->SecondStep().Enrolled("alice"));
  EXPECT_TRUE(m->TurnOffSecondStep(Code()));
  EXPECT_FALSE(m->SecondStep().Enrolled("alice"));
  EXPECT_EQ(db.Security()->RecoveryCodeTable()->RecordCount(), 0);
  m->SignOut();
  EXPECT_TRUE(m->SignIn("alice", "pw"));

  now += kavTotpStepSeconds;
  ASSERT_FALSE(m->EnrolSecondStep(kSecret, Code()).empty());
  m->ResetSecondStep("alice");
  EXPECT_FALSE(m->SecondStep().Enrolled("alice"));
  EXPECT_EQ(db.Security()->RecoveryCodeTable()->RecordCount(), 0);
}

TEST_F(SecondStep, AuditNamesEachEventAndNeverTheSecret) {
  db.Security()->UseAuditTrail();
  std::vector<String> codes = Enrol();
  ASSERT_FALSE(m->SignIn("alice", "pw"));
  ASSERT_FALSE(m->CompleteSignIn("000000"));
  ASSERT_TRUE(m->CompleteSignIn(codes[0]));
  m->ResetSecondStep("alice");
  // Edited by other means, the secret columns still stay out of the entries, whatever the letter
  // case of their settings.
  m->UserBindary()->SetTotpSecretField("totpsecret");
  m->UserBindary()->SetTotpLastStepField("TOTPLASTSTEP");
  ASSERT_TRUE(m->UserBindary()->Locate("alice"));
  TSQLiteTable* users = db.Table(kavUsers);
  users->Edit();
  users->FieldByName("totpsecret")->SetAsString(kSecret);
  users->FieldByName("TOTPLASTSTEP")->SetAsInteger(7);
  users->FieldByName("FullName")->SetAsString("Alice");
  users->Post();

  std::vector<String> actions;
  for (const TkavAuditEntry& e : m->AuditTrail()->Store().Page({}, 0, 100)) {
    actions.insert(actions.begin(), e.Action);
    for (const String& text : {e.Before, e.After}) {
      EXPECT_EQ(text.find(kSecret), String::npos) << e.Action;
      EXPECT_EQ(text.find("Totp"), String::npos) << e.Action;
    }
    for (const String& code : codes) EXPECT_EQ(e.After.find(code), String::npos);
  }
  // The first entry is the fixture's user, written before the trail.
  std::vector<String> expected{kavAudit::ChangedByAnotherProgram,
                               kavAudit::SignIn,
                               kavAudit::SecondStepEnrolled,
                               kavAudit::SignOut,
                               kavAudit::CodeRefused,
                               kavAudit::RecoveryCodeUsed,
                               kavAudit::SignIn,
                               kavAudit::SecondStepReset,
                               kavAudit::UserEdited};
  EXPECT_EQ(actions, expected);
}

TEST_F(SecondStep, HoldersOfNamedPermissionsMustEnrol) {
  db.AddPermission("Security administration");
  db.Append(kavUserPermissions, {{"UserName", "alice"}, {"Permission", "Security administration"}});
  db.AddUser("bob", "pw");
  m->RequireTwoFactorFor()->Add("Security administration");
  ASSERT_TRUE(m->SignIn("bob", "pw"));
  EXPECT_FALSE(m->EnrolmentDue());
  ASSERT_TRUE(m->SignIn("alice", "pw"));
  EXPECT_TRUE(m->EnrolmentDue());
  ASSERT_FALSE(m->EnrolSecondStep(kSecret, Code()).empty());
  EXPECT_FALSE(m->EnrolmentDue());
}

// A file made before second steps gets the columns and the table from the schema helper.
TEST(SecondStepSchema, UpgradesAnOlderUsersTable) {
  TSecurityDatabase db(R"(CREATE TABLE "Users" (ID INTEGER PRIMARY KEY, UserName TEXT UNIQUE,
      FullName TEXT, Password TEXT, AccessCount INTEGER DEFAULT 0, CreatedDate DATE,
      CreatedTime TIME, Enabled BOOLEAN DEFAULT 1, LastAccess DATE, LastAccessTime TIME))");
  db.AddUser("alice", "pw");
  TkavSecurityManager* m = db.Manager();
  ASSERT_TRUE(m->SignIn("alice", "pw"));
  EXPECT_FALSE(m->SecondStep().Enrolled("alice"));
  int64_t now = 1767225600;
  m->SignInThrottle().SetClock([&] { return now; });
  EXPECT_FALSE(m->EnrolSecondStep(kSecret, TotpCode(Base32Decode(kSecret), TotpStep(now))).empty());
  EXPECT_TRUE(m->SecondStep().Enrolled("alice"));
  CreateSecuritySchema(db.Security()->Connection());  // again: changes nothing
  EXPECT_TRUE(m->SecondStep().Enrolled("alice"));
}

}  // namespace kav
