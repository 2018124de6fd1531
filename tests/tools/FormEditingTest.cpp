// The host's form editing in-process, on the sample form: what can be added and under which
// name, renames refused by the component model's rules, and a delete that leaves no reference
// to what went.
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kav/design/DesignPackageInit.h>
#include <kav/platform/db/DataSource.h>
#include <kav/runtime/uIWFormPolicyDlg.h>
#include <kav/runtime/uIWSecDlg.h>
#include "DesignSession.h"
#include "FormEditing.h"

namespace kav {

using testing::Contains;
using testing::Not;

namespace {
class FormEditing : public testing::Test {
 protected:
  void SetUp() override {
    InitializeDesignPackage();
    session.emplace(KAV_SAMPLE_FORM);
  }

  TComponent* Root() { return session->Root(); }
  template <class T>
  T* Find(const char* name) {
    return dynamic_cast<T*>(Root()->FindComponent(name));
  }

  std::optional<TDesignSession> session;
};

std::vector<String> Names(const std::vector<const TClassInfo*>& classes) {
  std::vector<String> names;
  for (const TClassInfo* cls : classes) names.push_back(cls->Name());
  return names;
}
}  // namespace

TEST_F(FormEditing, AWebFormOwnsEveryRegisteredComponentButFormsAndDesktopControls) {
  std::vector<String> names = Names(OwnableClasses(Root()));
  for (const char* owned :
       {"TSQLiteConnection", "TSQLiteTable", "TDataSource", "TkavSecurityManager", "TkavFormPolicy",
        "TkavIWSecurityDlg", "TkavIWFormPolicyDlg", "TkavIWChangePasswordDlg", "TIWButton"})
    EXPECT_THAT(names, Contains(owned));
  for (const char* refused : {"TComponent", "TIWAppForm", "TForm", "TButton", "TLabel"})
    EXPECT_THAT(names, Not(Contains(refused)));
}

TEST_F(FormEditing, NewComponentsAreNamedAfterTheirClassWithTheLowestFreeNumber) {
  EXPECT_EQ(AddDesignedComponent(Root(), "tiwbutton", "", "")->Name(), "IWButton1");
  EXPECT_EQ(AddDesignedComponent(Root(), "TIWButton", "", "")->Name(), "IWButton2");
  DeleteDesignedComponent(Root(), "iwbutton1");
  EXPECT_EQ(AddDesignedComponent(Root(), "TIWButton", "", "")->Name(), "IWButton1");
  EXPECT_EQ(AddDesignedComponent(Root(), "TSQLiteConnection", "", "")->Name(),
            "SQLiteConnection2");  // the sample has SQLiteConnection1
  TComponent* added = AddDesignedComponent(Root(), "TIWRegion", "rgnBody", "");
  EXPECT_TRUE(added->Designing());
  TComponent* inRegion = AddDesignedComponent(Root(), "TIWLabel", "", "rgnBody");
  EXPECT_EQ(inRegion->GetParentComponent(), added);
}

TEST_F(FormEditing, AnAddThatIsRefusedLeavesNothingBehind) {
  int count = Root()->ComponentCount();
  const char* refused[][3] = {
      {"TNoSuchClass", "", ""},       {"TIWAppForm", "", ""},
      {"TIWButton", "btsave", ""},    {"TIWButton", "frmorders", ""},
      {"TIWButton", "two words", ""}, {"TIWButton", "", "btSave"},
      {"TIWButton", "", "Nobody"},    {"TDataSource", "", "IWSecurityDlg1"},
  };
  for (const auto& [cls, name, parent] : refused)
    EXPECT_THROW(AddDesignedComponent(Root(), cls, name, parent), Exception)
        << cls << " " << name << " in " << parent;
  EXPECT_EQ(Root()->ComponentCount(), count);
}

TEST_F(FormEditing, ARenameKeepsTheComponentReachable) {
  const struct {
    const char* newName;
    const char* refusal;  // the start of the message; null: renamed
  } cases[] = {
      {"", "A component of the form needs a name"},
      {"9lives", "'9lives' is no valid name"},
      {"bt Save", "'bt Save' is no valid name"},
      {"BTDELETE", "The name BTDELETE is taken"},
      {"FRMORDERS", "The name FRMORDERS is taken"},
      {"BTSAVE", nullptr},  // its own name in other case
      {"btStore", nullptr},
  };
  auto* button = Find<TComponent>("btSave");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newName);
    String before = button->Name();
    try {
      RenameDesignedComponent(Root(), before, c.newName);
      EXPECT_EQ(c.refusal, nullptr);
      EXPECT_EQ(button->Name(), c.newName);
    } catch (const EConvertError& e) {
      ASSERT_NE(c.refusal, nullptr) << e.Message();
      EXPECT_EQ(e.Message().rfind(c.refusal, 0), 0u) << e.Message();
      EXPECT_EQ(button->Name(), before);
    }
  }
}

TEST_F(FormEditing, DeletingAComponentClearsEveryReferenceToIt) {
  auto* dialog = Find<TkavIWFormPolicyDlg>("IWFormPolicyDlg1");
  dialog->IgnoreList()->Add()->SetComponent(Find<TComponent>("btSave"));
  DeleteDesignedComponent(Root(), "btSave");
  DeleteDesignedComponent(Root(), "SecurityManager1");
  DeleteDesignedComponent(Root(), "tblUsers");
  EXPECT_EQ(Root()->FindComponent("btSave"), nullptr);
  EXPECT_EQ(dialog->IgnoreList()->GetItem(0)->Component(), nullptr);
  EXPECT_EQ(Find<TkavIWSecurityDlg>("IWSecurityDlg1")->SecurityManager(), nullptr);
  EXPECT_EQ(Find<TDataSource>("dsUsers")->DataSet(), nullptr);
  EXPECT_THROW(DeleteDesignedComponent(Root(), "frmOrders"), EConvertError);
  EXPECT_THROW(DeleteDesignedComponent(Root(), "btSave"), EConvertError);
}

}  // namespace kav
