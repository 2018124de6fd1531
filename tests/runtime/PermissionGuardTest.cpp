// A page that needs a permission closes, and runs nothing, once its user no longer holds it:
// the administration page, the editing pages opened from it, and the policy designer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/platform/iw/IWHtml.h>
#include <kav/platform/iw/IWLog.h>
#include <kav/runtime/uIWAuditDlg.h>
#include <kav/runtime/uIWFormPolicyDlg.h>
#include <kav/runtime/uIWSecDlgForm.h>
#include "HostForm.h"

namespace kav {

namespace {
constexpr const char* kAdmin = "Security administration";

struct Guarded : ::testing::Test, TPageFixture {
  TOwned<TComponent> other{new TComponent(nullptr)};

  void SetUp() override {
    db.AddUser("root", "pw");
    db.AddUser("ann");
    db.AddGroup("Admins");
    db.AddPermission(kAdmin);
    db.AddPermission("Billing");
    TkavSecurityManager* m = db.Manager();
    m->GroupBindary()->GroupPermissions()->Grant("Admins", kAdmin);
    m->GroupBindary()->GroupMembershipBindary()->AddMember("root", "Admins");
    ASSERT_TRUE(m->SignIn("root", "pw"));
    Host()->SecurityDlg->SetSecurityManager(m);
    Host()->SecurityDlg->SetRequiredPermission(kAdmin);
  }
  // Another administrator, in another session, takes the right away.
  void Revoke() {
    TkavSQLiteSecurity* elsewhere = db.Open(other.get());
    ASSERT_TRUE(
        elsewhere->SecurityManager()->GroupBindary()->GroupPermissions()->Revoke("Admins", kAdmin));
  }
  int Grants() { return db.Count(kavUserPermissions); }
};
}  // namespace

TEST_F(Guarded, TheAdministrationPageClosesAtTheNextEventAndRunsNothing) {
  client.Perform([&] { Host()->SecurityDlg->Execute(); });
  auto* page = As<TIWSecDlgForm>(client.ActiveForm());
  ASSERT_EQ(client.ClickItem("tvUsers", 1), 200);        // ann
  ASSERT_EQ(client.ClickItem("tvPermissions", 1), 200);  // Billing
  ASSERT_TRUE(page->btAddPermisson->Enabled());
  Revoke();
  EXPECT_EQ(client.Click("btAddPermisson"), 200);
  EXPECT_EQ(Grants(), 0);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_EQ(client.Error(), HtmlEscape("You no longer hold the permission \"Security "
                                       "administration\", so the page was closed."));
}

TEST_F(Guarded, AnEditingPageClosesWithTheAdministrationPage) {
  client.Perform([&] { Host()->SecurityDlg->Execute(); });
  ASSERT_EQ(client.Click("btAddUser"), 200);
  ASSERT_EQ(client.ActiveForm()->ClassName(), "TIWEditUserForm");
  Revoke();
  client.Type("edUserName", "newcomer");
  EXPECT_EQ(client.Click("cbOK"), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_FALSE(db.Table(kavUsers)->Locate("UserName", "newcomer"));
}

// Each editing page, adding or editing a user or a group: the right lost while it is open, OK
// closes it with the administration page and writes nothing that another connection could read.
TEST_F(Guarded, EveryEditingPageClosesAtOKAndWritesNothing) {
  db.Append(kavGroups, {{"GroupName", "Staff"}});
  const struct {
    const char* Tree;  // the item to select first, when the page edits one
    int Item;
    const char* Button;
    const char* Page;
    const char* Edit;
    TkavSecurityTable Table;
    const char* Column;
  } cases[] = {
      {nullptr, 0, "btAddUser", "TIWEditUserForm", "edUserName", kavUsers, "UserName"},
      {"tvUsers", 1, "btEditUser", "TIWEditUserForm", "edFullName", kavUsers, "FullName"},
      {nullptr, 0, "btAddGroup", "TIWEditGroupForm", "edGroupName", kavGroups, "GroupName"},
      {"tvGroups", 2, "btEditGroup", "TIWEditGroupForm", "edGroupDescription", kavGroups,
       "Description"},
  };
  TkavSQLiteSecurity* reader = db.Open(other.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Button);
    client.Perform([&] { Host()->SecurityDlg->Execute(); });
    if (c.Tree) ASSERT_EQ(client.ClickItem(c.Tree, c.Item), 200);
    ASSERT_EQ(client.Click(c.Button), 200);
    ASSERT_EQ(client.ActiveForm()->ClassName(), c.Page);
    Revoke();
    client.Type(c.Edit, "written after the loss");
    EXPECT_EQ(client.Click("cbOK"), 200);
    EXPECT_EQ(client.ActiveForm(), Host());
    EXPECT_NE(client.Error().find("no longer hold"), String::npos);
    EXPECT_FALSE(reader->Table(c.Table)->Locate(c.Column, "written after the loss"));
    EXPECT_EQ(db.Table(c.Table)->State(), dsBrowse);
    ASSERT_TRUE(
        reader->SecurityManager()->GroupBindary()->GroupPermissions()->Grant("Admins", kAdmin));
  }
}

TEST_F(Guarded, AReloadAfterTheLossShowsTheCallingPage) {
  client.Perform([&] { Host()->SecurityDlg->Execute(); });
  Revoke();
  EXPECT_EQ(client.Reload(), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_NE(client.Error().find("no longer hold"), String::npos);
}

TEST_F(Guarded, WithoutThePermissionNoPageOpensAndWithoutTheSettingNoneIsNeeded) {
  Revoke();
  client.Perform([&] { Host()->SecurityDlg->Execute(); });
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_EQ(client.Error(),
            HtmlEscape("You do not hold the permission \"Security administration\"."));
  Host()->SecurityDlg->SetRequiredPermission("");
  client.Perform([&] { Host()->SecurityDlg->Execute(); });
  EXPECT_EQ(client.ActiveForm()->ClassName(), "TIWSecDlgForm");
}

TEST_F(Guarded, ThePolicyDesignerClosesToo) {
  auto* policy = new TkavFormPolicy(Host());
  policy->SetSecurityManager(db.Manager());
  auto* dialog = new TkavIWFormPolicyDlg(Host());
  dialog->SetFormPolicy(policy);
  dialog->SetRequiredPermission(kAdmin);
  client.Perform([&] { dialog->Execute(); });
  ASSERT_EQ(client.ActiveForm()->ClassName(), "TIWFormPolicyDesigner");
  Revoke();
  EXPECT_EQ(client.Click("btCancel"), 200);
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_NE(client.Error().find("no longer hold"), String::npos);
}

namespace {
class TWarnings : public TIWLogSink {
 public:
  void Write(TIWLogLevel level, std::string_view line) override {
    std::lock_guard guard(FLock);
    if (level == llWarning) FLines.emplace_back(line);
  }
  std::vector<String> Lines() {
    std::lock_guard guard(FLock);
    return FLines;
  }

 private:
  std::mutex FLock;
  std::vector<String> FLines;
};

// The three dialogs that open a page needing a permission, each placed on the host form.
struct TDialogCase {
  const char* Name;
  std::function<TComponent*(THostForm*, TkavSecurityManager*)> Make;
  std::function<void(TComponent*, const String&)> SetPermission;
  std::function<void(TComponent*)> Execute;
};

void PrintTo(const TDialogCase& c, std::ostream* os) {
  *os << c.Name;
}

const TDialogCase kDialogs[] = {
    {"TkavIWSecurityDlg HostForm.SecurityDlg",
     [](THostForm* host, TkavSecurityManager* m) {
       host->SecurityDlg->SetSecurityManager(m);
       return host->SecurityDlg;
     },
     [](TComponent* d, const String& p) { As<TkavIWSecurityDlg>(d)->SetRequiredPermission(p); },
     [](TComponent* d) { As<TkavIWSecurityDlg>(d)->Execute(); }},
    {"TkavIWFormPolicyDlg HostForm.PolicyDlg",
     [](THostForm* host, TkavSecurityManager* m) {
       auto* policy = new TkavFormPolicy(host);
       policy->SetSecurityManager(m);
       auto* dialog = new TkavIWFormPolicyDlg(host);
       dialog->SetName("PolicyDlg");
       dialog->SetFormPolicy(policy);
       return dialog;
     },
     [](TComponent* d, const String& p) { As<TkavIWFormPolicyDlg>(d)->SetRequiredPermission(p); },
     [](TComponent* d) { As<TkavIWFormPolicyDlg>(d)->Execute(); }},
    {"TkavIWAuditDlg HostForm.AuditDlg",
     [](THostForm* host, TkavSecurityManager* m) {
       auto* dialog = new TkavIWAuditDlg(host);
       dialog->SetName("AuditDlg");
       dialog->SetSecurityManager(m);
       return dialog;
     },
     [](TComponent* d, const String& p) { As<TkavIWAuditDlg>(d)->SetRequiredPermission(p); },
     [](TComponent* d) { As<TkavIWAuditDlg>(d)->Execute(); }},
};

struct DialogLog : ::testing::TestWithParam<TDialogCase>, TPageFixture {
  std::shared_ptr<TWarnings> warnings = std::make_shared<TWarnings>();
  TComponent* dialog = nullptr;

  void SetUp() override {
    db.Security()->UseAuditTrail();
    db.AddUser("ann", "pw");
    db.AddPermission(kAdmin);
    ASSERT_TRUE(db.Manager()->SignIn("ann", "pw"));
    dialog = GetParam().Make(Host(), db.Manager());
    TIWLog::SetSink(warnings);
  }
  void TearDown() override { TIWLog::SetSink(nullptr); }
  void Execute() {
    client.Perform([&] { GetParam().Execute(dialog); });
  }
};
}  // namespace

TEST_P(DialogLog, WithoutARequiredPermissionTheFirstExecuteWarnsOnce) {
  Execute();
  client.Perform([&] { client.ActiveForm()->Release(); });
  Execute();
  EXPECT_THAT(warnings->Lines(),
              ::testing::ElementsAre(String(GetParam().Name) +
                                     " has no RequiredPermission: whoever can run its Execute "
                                     "can use the page"));
}

TEST_P(DialogLog, ARefusalForAPermissionNotHeldIsLogged) {
  GetParam().SetPermission(dialog, kAdmin);
  Execute();
  EXPECT_EQ(client.ActiveForm(), Host());
  EXPECT_THAT(warnings->Lines(),
              ::testing::ElementsAre(String(GetParam().Name) +
                                     " refused its page to user \"ann\", who does not hold "
                                     "\"Security administration\""));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogLog, ::testing::ValuesIn(kDialogs), [](const auto& info) {
  String name = info.param.Name;
  return name.substr(4, name.find(' ') - 4);
});

}  // namespace kav
