// kav-design run as a program on a copy of the sample form, with a script on standard input.
#include <fcntl.h>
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
  std::string Output;  // standard output and standard error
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

  // Runs kav-design FORMFILE in the folder, the script as its standard input.
  TRun Run(const std::string& script) const {
    std::string scriptFile = folder.File("script.txt");
    std::string outputFile = folder.File("output.txt");
    std::ofstream(scriptFile) << script;
    pid_t child = fork();
    if (child == 0) {
      int in = open(scriptFile.c_str(), O_RDONLY);
      int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || chdir(folder.Path().c_str()) != 0) _exit(126);
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      execl(KAV_DESIGN_PROGRAM, KAV_DESIGN_PROGRAM, "OrdersForm.form.json", nullptr);
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(outputFile)};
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
  EXPECT_EQ(Schema(helper.get()).size(), 7u);  // the six and the sign-in throttle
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
                        "  UserName\n"));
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

}  // namespace kav
