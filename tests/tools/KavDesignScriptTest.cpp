// kav-design run as a program on a copy of the sample form, with a script on standard input.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kav/core-contract/Core.h>
#include <kav/core-contract/uKavSQLiteSecurity.h>
#include "TempFile.h"

namespace kav {

using testing::HasSubstr;
using testing::Not;

namespace {
struct TRun {
  int ExitStatus = -1;
  std::string Output;  // standard output, then standard error
  std::string Errors;  // standard error alone
};

std::string ReadFile(const std::string& fileName) {
  std::ifstream in(fileName);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sample form in a folder of its own, next to the orders.db that it names, which holds the
// six security tables (and one column more in Users, to have a field name to choose).
class KavDesignScript : public testing::Test {
 protected:
  void SetUp() override {
    RegisterCore();
    std::filesystem::copy_file(KAV_SAMPLE_FORM, FormFile());
    TOwned<TSQLiteConnection> connection(new TSQLiteConnection(nullptr));
    connection->SetDatabaseName(folder.File("orders.db"));
    CreateSecuritySchema(connection.get());
    connection->ExecSQL(R"(ALTER TABLE "Users" ADD COLUMN DisplayName TEXT)");
  }

  std::string FormFile() const { return folder.File("OrdersForm.form.json"); }

  // Runs kav-design with `args` (the form's file by default) in the folder, or in `workFolder`,
  // the script as its standard input.
  TRun Run(const std::string& script, std::vector<std::string> args = {"OrdersForm.form.json"},
           const std::string& workFolder = {}) const {
    const std::string cwd = workFolder.empty() ? folder.Path().string() : workFolder;
    std::string scriptFile = folder.File("script.txt");
    std::string outputFile = folder.File("output.txt");
    std::string errorFile = folder.File("errors.txt");
    std::ofstream(scriptFile) << script;
    std::vector<char*> argv{const_cast<char*>(KAV_DESIGN_PROGRAM)};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
      int in = open(scriptFile.c_str(), O_RDONLY);
      int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      execv(KAV_DESIGN_PROGRAM, argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::string errors = ReadFile(errorFile);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(outputFile) + errors, errors};
  }

  // The permissions table's rows as "Permission|Item|Action|FormName".
  std::vector<std::string> PermissionRows() const {
    TOwned<TSQLiteConnection> connection(new TSQLiteConnection(nullptr));
    connection->SetDatabaseName(folder.File("orders.db"));
    std::vector<std::string> rows;
    connection->Run(R"(SELECT Permission, Item, Action, FormName FROM "Permissions" ORDER BY ID)",
                    {}, [&](const TSQLiteStatement& row) {
                      std::string text;
                      for (int i = 0; i < 4; ++i) text += (i ? "|" : "") + row.Column(i).AsString();
                      rows.push_back(text);
                    });
    return rows;
  }

  nlohmann::ordered_json Component(const nlohmann::ordered_json& form, const std::string& name) {
    for (const auto& c : form["components"])
      if (c["name"] == name) return c;
    ADD_FAILURE() << "no component " << name;
    return {};
  }

  TTempFolder folder;
};

// The tables of a database file, as "name: CREATE ...".
std::vector<std::string> Schema(TSQLiteConnection* connection) {
  std::vector<std::string> tables;
  connection->Run("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name", {},
                  [&](const TSQLiteStatement& row) {
                    tables.push_back(row.Column(0).AsString() + ": " + row.Column(1).AsString());
                  });
  return tables;
}
}  // namespace

TEST(SampleDatabase, TheScriptMakesTheTablesAsTheSchemaHelperDoes) {
  RegisterCore();
  TTempFolder folder;
  TOwned<TSQLiteConnection> helper(new TSQLiteConnection(nullptr));
  helper->SetDatabaseName(folder.File("helper.db"));
  CreateSecuritySchema(helper.get());
  TOwned<TSQLiteConnection> script(new TSQLiteConnection(nullptr));
  script->SetDatabaseName(folder.File("script.db"));
  std::string sql = ReadFile(KAV_SAMPLE_DATABASE_SCRIPT);
  for (size_t start = 0, end; (end = sql.find(";\n", start)) != std::string::npos; start = end + 2)
    script->ExecSQL(sql.substr(start, end - start));
  EXPECT_EQ(Schema(script.get()), Schema(helper.get()));
  // The six, the sign-in throttle, the audit trail and its newest entries, the recovery codes.
  EXPECT_EQ(Schema(helper.get()).size(), 10u);
}

TEST_F(KavDesignScript, DesignsAPolicyAndSavesTheFormAndThePermissionsTable) {
  TRun run = Run(R"(list
values SecurityManager1.UserBindary UserNameField
set SecurityManager1.UserBindary FullNameField Users.DisplayName
verb FormPolicy1 "Edit Form Policy..."
add CanEditOrders
type CanEditOrders enable
put CanEditOrders edCustomer btSave
ok
save
quit
)");
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_THAT(run.Output, Not(HasSubstr("error:")));
  EXPECT_THAT(run.Output, HasSubstr("frmOrders: TfrmOrders (opened as TIWAppForm)"));
  EXPECT_THAT(run.Output,
              HasSubstr("FormPolicy1: TkavFormPolicy  verbs: 0 \"Edit Form Policy...\""));
  EXPECT_THAT(run.Output, HasSubstr("SecurityManager1: TkavSecurityManager  verbs: 0 \"Edit "
                                    "Permissions...\""));
  // The table gives its columns in schema order; the host sorts them, as the editor asks.
  EXPECT_THAT(run.Output,
              HasSubstr("  AccessCount\n  CreatedDate\n  CreatedTime\n  DisplayName\n  Enabled\n"
                        "  FullName\n  ID\n  LastAccess\n  LastAccessTime\n  Password\n"
                        "  TotpLastStep\n  TotpSecret\n  UserName\n"));
  EXPECT_THAT(run.Output, HasSubstr("  FullNameField = DisplayName\n"));
  EXPECT_THAT(run.Output, HasSubstr("--- TfrmFormPolicy closed: OK"));

  EXPECT_EQ(PermissionRows(),
            std::vector<std::string>{"CanEditOrders|edCustomer,btSave|0|frmOrders"});

  auto saved = nlohmann::ordered_json::parse(ReadFile(FormFile()));
  EXPECT_EQ(saved["class"], "TfrmOrders");
  EXPECT_EQ(saved["properties"]["OnRender"], "frmOrdersRender");
  EXPECT_EQ(Component(saved, "btSave")["properties"]["OnClick"], "btSaveClick");
  EXPECT_EQ(Component(saved, "SecurityManager1")["properties"]["UserBindary"]["FullNameField"],
            "DisplayName");
  EXPECT_EQ(Component(saved, "FormPolicy1")["properties"]["Policies"],
            nlohmann::ordered_json::parse(R"([{"PolicyName": "CanEditOrders", "PolicyType": 0,
                                               "Components": ["edCustomer", "btSave"]}])"));
}

TEST_F(KavDesignScript, SavingTheUnchangedSampleWritesItBackAsItWas) {
  const std::string original = ReadFile(FormFile());
  TRun run = Run("save\n");
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_EQ(ReadFile(FormFile()), original);
}

TEST_F(KavDesignScript, AScriptQuitsWithUnsavedChangesOnlyWhenToldToDiscard) {
  const std::string original = ReadFile(FormFile());
  const struct {
    std::string Script;
    int ExitStatus;
    bool Refused;
    bool Saved;
  } cases[] = {
      {"set btDelete Enabled True\nquit\n", 1, true, false},
      {"set btDelete Enabled True\nquit discard\n", 0, false, false},
      {"set btDelete Enabled True\nsave\nquit\n", 0, false, true},
      {"set btDelete Enabled True\n", 1, false, false},  // the input just ends
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    TRun run = Run(c.Script);
    EXPECT_EQ(run.ExitStatus, c.ExitStatus) << run.Output;
    EXPECT_EQ(run.Output.find("error: The form has unsaved changes") != std::string::npos,
              c.Refused)
        << run.Output;
    EXPECT_EQ(ReadFile(FormFile()) != original, c.Saved);
    std::filesystem::copy_file(KAV_SAMPLE_FORM, FormFile(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

TEST_F(KavDesignScript, TheVerbMarksTheFormModifiedEvenAfterCancelADoubleClickDoesNot) {
  const struct {
    std::string Command;
    int ExitStatus;  // 1: the input ended with unsaved changes
  } cases[] = {{"verb FormPolicy1 0", 1}, {"edit FormPolicy1", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    TRun run = Run(c.Command + "\nadd Dropped\ncancel\n");
    EXPECT_EQ(run.ExitStatus, c.ExitStatus) << run.Output;
    EXPECT_THAT(run.Output, HasSubstr("--- TfrmFormPolicy closed: Cancel"));
    EXPECT_TRUE(PermissionRows().empty());
  }
}

TEST_F(KavDesignScript, AnErrorPrintsItsMessageAndTheSessionGoesOn) {
  TRun run = Run(R"(frobnicate
props Nobody
props SecurityManager1.Nothing
values frmOrders Title
set btSave Enabled perhaps
verb FormPolicy1 7
dialog btSave Caption
set frmOrders OnRender "two words"
verb FormPolicy1 0
put NoSuchPolicy btSave
add P1
put P1 NoSuchComponent
cancel
edit SecurityManager1
ok
set edAmount Visible False
save /nonexistent-folder/form.json
save
)");
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  for (const char* message : {
           "error: Unknown command frobnicate (help lists them)",
           "error: No component named Nobody",
           "error: SecurityManager1 has no sub-object Nothing",
           "error: Property Title has no drop-down",
           "error: Enabled takes True or False, not 'perhaps'",
           "error: FormPolicy1 has no verb 7",
           "error: Property Caption has no dialog",
           "error: A handler's name is an identifier",
           "error: No policy named NoSuchPolicy",
           "error: The form offers no component NoSuchComponent",
           "error: Cannot write /nonexistent-folder/form.json: No such file or directory",
       })
    EXPECT_THAT(run.Output, HasSubstr(message));
  // The permissions dialog shows the six tables and closes with the default button.
  EXPECT_THAT(run.Output, HasSubstr("--- TfrmPermissionsDlg"));
  EXPECT_THAT(run.Output, HasSubstr("--- TfrmPermissionsDlg closed\n"));  // one way out: Close
  auto saved = nlohmann::ordered_json::parse(ReadFile(FormFile()));
  EXPECT_EQ(Component(saved, "edAmount")["properties"]["Visible"], false);
}

// Saving writes the form where the file really is: through a symbolic link to its target, into
// the one file that several hard links share; a read-only file only when forced.
TEST_F(KavDesignScript, SaveWritesThroughLinksAndRespectsAReadOnlyFile) {
  namespace fs = std::filesystem;
  const std::string original = ReadFile(FormFile());
  const std::string change = "set btDelete Enabled True\n";
  const std::string target = folder.File("forms-OrdersForm.form.json");

  fs::rename(FormFile(), target);
  fs::create_symlink("forms-OrdersForm.form.json", FormFile());
  TRun run = Run(change + "save\n");
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_TRUE(fs::is_symlink(FormFile()));
  EXPECT_TRUE(ReadFile(target) != original);
  fs::remove(FormFile());
  fs::remove(target);

  fs::copy_file(KAV_SAMPLE_FORM, FormFile());
  const std::string other = folder.File("linked.form.json");
  fs::create_hard_link(FormFile(), other);
  run = Run(change + "save\n");
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_TRUE(fs::equivalent(FormFile(), other));
  EXPECT_TRUE(ReadFile(other) != original);
  EXPECT_EQ(fs::hard_link_count(other), 2u);
  fs::remove(other);

  fs::copy_file(KAV_SAMPLE_FORM, FormFile(), fs::copy_options::overwrite_existing);
  fs::permissions(FormFile(), fs::perms::owner_read | fs::perms::group_read);
  run = Run(change + "save\nquit discard\n");
  EXPECT_THAT(run.Output, HasSubstr("error: OrdersForm.form.json is read-only; save --force "
                                    "writes it all the same"));
  EXPECT_TRUE(ReadFile(FormFile()) == original);
  run = Run(change + "save --force\n");
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_TRUE(ReadFile(FormFile()) != original);
  EXPECT_EQ(fs::status(FormFile()).permissions(), fs::perms::owner_read | fs::perms::group_read);
}

// A saved form keeps the old file's permissions but never its set-user-id or set-group-id bit,
// whether the file is replaced or, having other hard links, rewritten in place.
TEST_F(KavDesignScript, SaveKeepsThePermissionsWithoutTheSetIdBits) {
  namespace fs = std::filesystem;
  const std::string other = folder.File("linked.form.json");
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "with another hard link" : "replaced");
    fs::copy_file(KAV_SAMPLE_FORM, FormFile(), fs::copy_options::overwrite_existing);
    if (linked) fs::create_hard_link(FormFile(), other);
    ASSERT_EQ(chmod(FormFile().c_str(), 06754), 0);
    TRun run = Run("set btDelete Enabled True\nsave\n");
    EXPECT_EQ(run.ExitStatus, 0) << run.Output;
    struct stat saved {};
    ASSERT_EQ(stat(FormFile().c_str(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 07777, 0754u);
    EXPECT_EQ(fs::hard_link_count(FormFile()), linked ? 2u : 1u);
    fs::remove(other);
  }
}

// Run from another folder, the form's relative database name leads nowhere: the host says where
// it looked and leaves no empty database behind.
TEST_F(KavDesignScript, ADatabaseThatIsNotThereIsNeverCreated) {
  const std::string elsewhere = folder.File("elsewhere");
  std::filesystem::create_directory(elsewhere);
  const std::string tried = std::filesystem::path(elsewhere) / "orders.db";
  TRun run = Run("values SecurityManager1.UserBindary UserNameField\n", {FormFile()}, elsewhere);
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_THAT(run.Output, HasSubstr("error: Cannot open database 'orders.db' at " + tried));
  EXPECT_FALSE(std::filesystem::exists(tried));
}

namespace {
const char* const kEmptyForm = R"({"class": "TfrmOrders", "ancestors": ["TIWAppForm", "TComponent"],
                                   "name": "frmOrders", "properties": {"Title": "Orders"}})";

// The sample's security set-up, made with the host's commands alone: components added from
// their classes, references and field names chosen through the editors (a selection sets the
// fields the bindaries share), a handler named.
std::string SecuritySetUpScript() {
  std::string script = "add TSQLiteConnection\nset SQLiteConnection1 DatabaseName orders.db\n";
  for (const char* table : {"Users", "UserPermissions", "Groups", "GroupPermissions",
                            "GroupMembership", "Permissions"}) {
    std::string t = table;
    script += "add TSQLiteTable tbl" + t + "\nset tbl" + t + " Connection SQLiteConnection1\n" +
              "set tbl" + t + " TableName " + t + "\nadd TDataSource ds" + t + "\nset ds" + t +
              " DataSet tbl" + t + "\n";
  }
  return script + R"(add TkavSecurityManager SecurityManager1
set SecurityManager1.UserBindary DataSource dsUsers
set SecurityManager1.UserBindary.UserPermissions DataSource dsUserPermissions
set SecurityManager1.GroupBindary DataSource dsGroups
set SecurityManager1.GroupBindary.GroupPermissions DataSource dsGroupPermissions
set SecurityManager1.GroupBindary.GroupMembershipBindary DataSource dsGroupMembership
set SecurityManager1.PermissionBindary DataSource dsPermissions
select SecurityManager1.UserBindary SecurityManager1.UserBindary.UserPermissions SecurityManager1.GroupBindary.GroupMembershipBindary
values UserNameField
set UserNameField Users.UserName
select SecurityManager1.GroupBindary SecurityManager1.GroupBindary.GroupPermissions SecurityManager1.GroupBindary.GroupMembershipBindary
set GroupNameField GroupName
select SecurityManager1.UserBindary.UserPermissions SecurityManager1.GroupBindary.GroupPermissions
set PermissionField Permission
select SecurityManager1.UserBindary
set FullNameField FullName
set PasswordField Password
set AccessCountField AccessCount
set CreatedDateField CreatedDate
set CreatedTimeField CreatedTime
set EnabledField Enabled
set LastAccessField LastAccess
set LastAccessTimeField LastAccessTime
set SecurityManager1.GroupBindary GroupDescriptionField Description
select SecurityManager1.PermissionBindary
set PermissionNameField Permission
set ItemField Item
set ActionField Action
set FormNameField FormName
add TkavFormPolicy FormPolicy1
set FormPolicy1 SecurityManager SecurityManager1
add TkavIWSecurityDlg IWSecurityDlg1
add TkavIWChangePasswordDlg IWChangePasswordDlg1
add TkavIWFormPolicyDlg IWFormPolicyDlg1
select IWSecurityDlg1 IWChangePasswordDlg1
set SecurityManager SecurityManager1
set IWFormPolicyDlg1 FormPolicy FormPolicy1
set frmOrders OnRender frmOrdersRender
save
quit
)";
}

// The sample's components of the given names, in the sample's order.
nlohmann::ordered_json SampleComponents(const nlohmann::ordered_json& sample,
                                        const nlohmann::ordered_json& names) {
  nlohmann::ordered_json chosen = nlohmann::ordered_json::array();
  for (const auto& c : sample["components"])
    if (std::find(names.begin(), names.end(), c["name"]) != names.end()) chosen.push_back(c);
  return chosen;
}
}  // namespace

TEST_F(KavDesignScript, APersonBuildsTheSamplesSecuritySetUpFromAnEmptyForm) {
  std::ofstream(FormFile()) << kEmptyForm;
  TRun built = Run(SecuritySetUpScript());
  ASSERT_EQ(built.ExitStatus, 0) << built.Output;
  EXPECT_THAT(built.Output, Not(HasSubstr("error:"))) << built.Output;
  // With several bindaries selected the drop-down is the first one's table's, sorted.
  EXPECT_THAT(built.Output, HasSubstr("> values UserNameField\n  AccessCount\n  CreatedDate\n"));
  EXPECT_THAT(built.Output, HasSubstr("  UserNameField = UserName  (on 3)\n"));

  // Opened again, the form is written back as it was read.
  const std::string saved = ReadFile(FormFile());
  TRun reopened = Run("list\nsave\n");
  ASSERT_EQ(reopened.ExitStatus, 0) << reopened.Output;
  EXPECT_EQ(ReadFile(FormFile()), saved);

  auto form = nlohmann::ordered_json::parse(saved);
  auto sample = nlohmann::ordered_json::parse(ReadFile(KAV_SAMPLE_FORM));
  EXPECT_EQ(form["properties"], sample["properties"]);
  nlohmann::ordered_json names = nlohmann::ordered_json::array();
  for (const auto& c : form["components"]) names.push_back(c["name"]);
  EXPECT_EQ(names.size(), 18u);  // a connection, six tables and sources, the manager,
                                 // the form policy and the three dialogs
  EXPECT_EQ(form["components"], SampleComponents(sample, names));
}

TEST_F(KavDesignScript, AnIgnoreListIsEditedItemByItemThroughTheReferenceEditor) {
  TRun run = Run(R"(items IWFormPolicyDlg1.IgnoreList
additem IWFormPolicyDlg1.IgnoreList
additem IWFormPolicyDlg1.IgnoreList
set IWFormPolicyDlg1.IgnoreList[1] Component btadmin
values IWFormPolicyDlg1.IgnoreList[0] Component
set IWFormPolicyDlg1.IgnoreList[0] Component Nobody
props IWFormPolicyDlg1.IgnoreList[2]
moveitem IWFormPolicyDlg1.IgnoreList[1] 0
moveitem IWFormPolicyDlg1.IgnoreList[0] 2
items IWFormPolicyDlg1.IgnoreList
removeitem IWFormPolicyDlg1.IgnoreList[1]
items IWFormPolicyDlg1
save
)");
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  for (const char* answer : {
           "  (no items)\n",
           "  added IWFormPolicyDlg1.IgnoreList[1]: Item 1\n",
           "  Component = btAdmin\n",
           "  btAdmin\n  btDelete\n",
           "error: Component takes the name of a TComponent of the form, not 'Nobody'",
           "error: IWFormPolicyDlg1.IgnoreList has no item 2 (it holds 2)",
           "error: An item of IWFormPolicyDlg1.IgnoreList moves to 0 .. 1, not 2",
           "  IWFormPolicyDlg1.IgnoreList[0]: btAdmin\n  IWFormPolicyDlg1.IgnoreList[1]: Item 1\n",
           "  removed IWFormPolicyDlg1.IgnoreList[1]: Item 1\n",
           "error: IWFormPolicyDlg1 is no collection",
       })
    EXPECT_THAT(run.Output, HasSubstr(answer));
  auto saved = nlohmann::ordered_json::parse(ReadFile(FormFile()));
  EXPECT_EQ(Component(saved, "IWFormPolicyDlg1")["properties"]["IgnoreList"],
            nlohmann::ordered_json::parse(R"([{"Component": "btAdmin"}])"));
}

TEST_F(KavDesignScript, HandlersAreNamedUnboundWrittenBackAndCleared) {
  TRun run = Run(R"(handlers btSave
values btDelete OnClick
set btDelete OnClick btSaveClick
set btAdmin OnClick ""
handlers btAdmin
add TIWButton btNew
set btNew OnClick btNewClick
handlers SecurityManager1
save
)");
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  for (const char* answer : {
           "  OnClick = btSaveClick\n",
           "  btAdminClick\n  btDeleteClick\n  btSaveClick\n  frmOrdersRender\n",
           "  OnClick = (none)\n",
           "  (no events)\n",
       })
    EXPECT_THAT(run.Output, HasSubstr(answer));
  auto saved = nlohmann::ordered_json::parse(ReadFile(FormFile()));
  EXPECT_EQ(Component(saved, "btDelete")["properties"]["OnClick"], "btSaveClick");
  EXPECT_FALSE(Component(saved, "btAdmin")["properties"].contains("OnClick"));
  EXPECT_EQ(Component(saved, "btNew")["properties"]["OnClick"], "btNewClick");
  EXPECT_EQ(saved["properties"]["OnRender"], "frmOrdersRender");
}

TEST_F(KavDesignScript, ASelectionShowsWhatItsObjectsShareAndSetsThemAll) {
  TRun run = Run(R"(props
select btSave btDelete btAdmin
props
set Enabled True
set Name btAll
select btSave IWSecurityDlg1
props
set Caption Go
delete btSave
select
props
select btSave
save
)");
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  for (const char* answer : {
           "error: Nothing is selected: name an object, or select some first",
           "3 selected: btSave, btDelete, btAdmin\n  Tag = 0",
           "  Enabled = (values differ)",
           "  Height = 25  [",
           "  Enabled = True  (on 3)\n",
           "error: Several components cannot take one name: set it on one",
           // only what both publish
           "2 selected: btSave, IWSecurityDlg1\n  Tag = 0  [TPropertyEditor: multi-select, "
           "revertable]\nfrmOrders*> set Caption Go\n",
           "error: Class TkavIWSecurityDlg has no property Caption",
           "  deleted btSave\nfrmOrders*> select\n  IWSecurityDlg1\n",
           "IWSecurityDlg1: TkavIWSecurityDlg\n  Name = IWSecurityDlg1",
           "error: No component named btSave",
       })
    EXPECT_THAT(run.Output, HasSubstr(answer));
  // The Name of several is never offered.
  size_t single = run.Output.find("IWSecurityDlg1: TkavIWSecurityDlg");
  EXPECT_EQ(run.Output.substr(0, single).find("  Name = "), std::string::npos);

  auto saved = nlohmann::ordered_json::parse(ReadFile(FormFile()));
  EXPECT_FALSE(Component(saved, "btDelete")["properties"].contains("Enabled"));  // the default
  EXPECT_FALSE(Component(saved, "btAdmin")["properties"].contains("Enabled"));
}

TEST_F(KavDesignScript, TheEditorsSayWhetherSeveralSelectedShareAValue) {
  // The stored Version texts differ; the Version editor shows its own either way.
  auto form = nlohmann::ordered_json::parse(ReadFile(FormFile()));
  for (auto& c : form["components"])
    if (c["name"] == "SecurityManager1") c["properties"]["Version"] = "0.9";
  std::ofstream(FormFile()) << form.dump(2);
  TRun run = Run(R"(add TkavSecurityManager
add TkavFormPolicy
select SecurityManager1 kavSecurityManager1
props
select kavSecurityManager1
props
select FormPolicy1 kavFormPolicy1
props
quit discard
)");
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  for (const char* answer : {
           "2 selected: SecurityManager1, kavSecurityManager1\n",
           "  Version = (values differ)  [TVersionEditor: dialog, multi-select, revertable]\n",
           "kavSecurityManager1: TkavSecurityManager\n",
           "  Version = 2.4.0.1  [TVersionEditor",
           "2 selected: FormPolicy1, kavFormPolicy1\n",
           "  Policies = (TkavPolicy)  [TkavIWFormPolicyProperty: dialog, multi-select, "
           "revertable]\n",
       })
    EXPECT_THAT(run.Output, HasSubstr(answer));
}

TEST_F(KavDesignScript, HelpGoesToStandardOutputAndAFolderIsNoFormFile) {
  std::filesystem::create_directory(folder.File("forms"));
  const struct {
    std::vector<std::string> Args;
    int ExitStatus;
    const char* Output;
    const char* Errors;
  } cases[] = {
      {{"--help"}, 0, "usage: kav-design FORMFILE", ""},
      {{"-h"}, 0, "  add CLASS [NAME] [PARENT]", ""},
      {{}, 2, "", "usage: kav-design FORMFILE (kav-design --help lists the commands)\n"},
      {{"forms"}, 2, "", "kav-design: forms is a folder; give the form's file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.empty() ? "(none)" : c.Args[0]);
    TRun run = Run("", c.Args);
    EXPECT_EQ(run.ExitStatus, c.ExitStatus);
    EXPECT_THAT(run.Output.substr(0, run.Output.size() - run.Errors.size()), HasSubstr(c.Output));
    EXPECT_EQ(run.Errors, c.Errors);
  }
}

TEST_F(KavDesignScript, AnswersSayWhatHappened) {
  TRun run = Run(R"(edit btSave
set btSave Name ""
edit FormPolicy1
quit
cancel
save Copy.form.json
set btDelete Enabled True
save
quit
)");
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  for (const char* answer : {
           "  btSave: a double-click does nothing on a TIWButton\n",
           "error: A component of the form needs a name: without one no command could reach it",
           "error: The dialog TfrmFormPolicy is open: ok accepts it, cancel closes it",
           "--- TfrmFormPolicy closed: Cancel\n  FormPolicy1: the double-click opened "
           "TfrmFormPolicy\n",
           "  saved Copy.form.json; it is now the form's file (save writes there, "
           "OrdersForm.form.json stays as it was)\n",
       })
    EXPECT_THAT(run.Output, HasSubstr(answer));
  EXPECT_EQ(ReadFile(FormFile()), ReadFile(KAV_SAMPLE_FORM));
  auto copy = nlohmann::ordered_json::parse(ReadFile(folder.File("Copy.form.json")));
  EXPECT_FALSE(Component(copy, "btDelete")["properties"].contains("Enabled"));
}

TEST_F(KavDesignScript, AStringListIsSetEntryByEntryShownAsTypedAndSaved) {
  TRun run = Run(R"(set IWSecurityDlg1 ProtectedPermissions "Security administration" "Say \"hi\""
props IWSecurityDlg1
save
set IWSecurityDlg1 Tag 1 2
add TkavIWSecurityDlg
select IWSecurityDlg1 kavIWSecurityDlg1
props
set ProtectedPermissions "Security administration"
set IWSecurityDlg1 ProtectedPermissions ""
quit discard
)");
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_THAT(run.Output, HasSubstr("  ProtectedPermissions = \"Security administration\" \"Say "
                                    "\\\"hi\\\"\"  [TStringListProperty: multi-select"));
  EXPECT_THAT(run.Output, HasSubstr("error: Property Tag takes one value\n"));
  // The name drops only the class's T; the sample's dialogs have the names its file gives.
  EXPECT_THAT(run.Output, HasSubstr("  added kavIWSecurityDlg1: TkavIWSecurityDlg\n"));
  EXPECT_THAT(run.Output,
              HasSubstr("  ProtectedPermissions = (values differ)  [TStringListProperty"));
  EXPECT_THAT(run.Output,
              HasSubstr("  ProtectedPermissions = \"Security administration\"  (on 2)\n"));
  EXPECT_THAT(run.Output, HasSubstr("  ProtectedPermissions = \n"));
  auto saved = nlohmann::ordered_json::parse(ReadFile(FormFile()));
  EXPECT_EQ(Component(saved, "IWSecurityDlg1")["properties"]["ProtectedPermissions"],
            nlohmann::ordered_json::parse(R"(["Security administration", "Say \"hi\""])"));
}

TEST_F(KavDesignScript, APolicyTypeIsTakenBackAsTheDesignerPrintsIt) {
  struct TCase {
    const char* Typed;
    const char* Printed;
  };
  const TCase cases[] = {{"\"enable/disable\"", "enable/disable"},
                         {"show/hide", "show/hide"},
                         {"\"custom action\"", "custom action"},
                         {"readonly", "readonly"},
                         {"show", "show/hide"},
                         {"2", "custom action"}};
  std::string script = "edit FormPolicy1\nadd Orders\n";
  for (const TCase& c : cases) script += std::string("type Orders ") + c.Typed + "\n";
  script += "type Orders hide\ncancel\nquit\n";
  TRun run = Run(script);
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  std::string answers;
  for (const TCase& c : cases) answers += std::string("  Orders: ") + c.Printed + "\n";
  std::string output;
  for (size_t at = 0; (at = run.Output.find("  Orders: ", at)) != std::string::npos;)
    output += run.Output.substr(at, run.Output.find('\n', at) + 1 - at), at += 1;
  EXPECT_EQ(output, answers);
  EXPECT_THAT(run.Output, HasSubstr("error: Unknown policy type hide"));
}

TEST_F(KavDesignScript, ThePolicyEditorSaysWhenItsOKWroteTheDatabase) {
  {
    TOwned<TSQLiteConnection> connection(new TSQLiteConnection(nullptr));
    connection->SetDatabaseName(folder.File("orders.db"));
    connection->ExecSQL(
        R"(INSERT INTO "Permissions" (Permission, FormName) VALUES ('Taken', 'frmOther'))");
  }
  TRun run = Run(R"(edit FormPolicy1
add Orders
ok
verb FormPolicy1 0
cancel
dialog FormPolicy1 Policies
add Taken
ok
list
quit discard
)");
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  const std::string written = "  Policies written to the database.\n";
  size_t first = run.Output.find(written);
  ASSERT_NE(first, std::string::npos) << run.Output;
  EXPECT_EQ(run.Output.find(written, first + 1), std::string::npos)
      << "only the OK that wrote says so: " << run.Output;
  EXPECT_THAT(run.Output.substr(first - 80, 80), HasSubstr("the form changed\n"));
  EXPECT_EQ(PermissionRows(),
            (std::vector<std::string>{"Taken|||frmOther", "Orders||255|frmOrders"}));
}

}  // namespace kav
