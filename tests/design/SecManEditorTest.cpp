#include <kav/core-contract/ufrmPermissionsDlg.h>
#include <kav/platform/db/MemDataSet.h>
#include "DesignPackageFixture.h"

namespace kav {

namespace {
class SecManEditor : public DesignPackage {
 protected:
  TOwned<TComponentEditor> Editor(TkavSecurityManager* manager) {
    return GetComponentEditor(manager, &designer);
  }
  TOwned<TComponentEditor> Editor() { return Editor(db.Manager()); }

  // A host that records what the dialog saw and closes it without a result.
  TScopedModalHost RecordingHost() {
    return TScopedModalHost([this](TForm& shown) {
      auto& dialog = dynamic_cast<TfrmPermissionsDlg&>(shown);
      shownManager = dialog.SecurityManager();
      statesWhileShown = OpenStates();
    });
  }

  TkavSecurityManager* shownManager = nullptr;
  String statesWhileShown;
};
}  // namespace

TEST_F(SecManEditor, OneVerb) {
  TOwned<TComponentEditor> editor = Editor();
  EXPECT_EQ(editor->GetVerbCount(), 1);
  EXPECT_EQ(editor->GetVerb(0), "Edit Permissions...");
}

TEST_F(SecManEditor, TheFirstMissingDataSourceOrDataSetStopsEverything) {
  auto* manager = Add<TkavSecurityManager>("Manager2");
  const TkavBindary* bindaries[] = {
      manager->UserBindary(),
      manager->UserBindary()->UserPermissions(),
      manager->GroupBindary(),
      manager->GroupBindary()->GroupPermissions(),
      manager->GroupBindary()->GroupMembershipBindary(),
      manager->PermissionBindary(),
  };
  const char* const paths[] = {
      "UserBindary",
      "UserBindary.UserPermissions",
      "GroupBindary",
      "GroupBindary.GroupPermissions",
      "GroupBindary.GroupMembershipBindary",
      "PermissionBindary",
  };
  int shown = 0;
  TScopedModalHost host([&](TForm&) { ++shown; });
  auto expectFailure = [&](const String& message) {
    for (bool verb : {true, false}) {
      TOwned<TComponentEditor> editor = Editor(manager);
      try {
        verb ? editor->ExecuteVerb(0) : editor->Edit();
        ADD_FAILURE() << "no failure, expected: " << message;
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), message);
      }
    }
  };
  for (size_t i = 0; i < std::size(bindaries); ++i) {
    TkavBindary* bindary = const_cast<TkavBindary*>(bindaries[i]);
    expectFailure("You must specify a DataSource for the SecurityManager's " + String(paths[i]) +
                  ".");
    auto* source = Add<TDataSource>("Source" + IntToStr(i));
    bindary->SetDataSource(source);
    expectFailure("You must specify a DataSet for the DataSource of the SecurityManager's " +
                  String(paths[i]) + ".");
    source->SetDataSet(Add<TMemDataSet>("Table" + IntToStr(i)));
  }
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(designer.ModifiedCount, 0);
  Editor(manager)->ExecuteVerb(0);
  EXPECT_EQ(shown, 1);
}

TEST_F(SecManEditor, TheDialogShowsWithEveryTableOpenAndTheOpenStatesComeBack) {
  TScopedModalHost host = RecordingHost();
  for (const char* before : {"000000", "101001", "111111"}) {
    for (int t = 0; t < kavSecurityTableCount; ++t) {
      TSQLiteTable* table = db.Table(static_cast<TkavSecurityTable>(t));
      before[t] == '1' ? table->Open() : table->Close();
    }
    shownManager = nullptr;
    Editor()->ExecuteVerb(0);
    EXPECT_EQ(shownManager, db.Manager()) << before;
    EXPECT_EQ(statesWhileShown, "111111") << before;
    EXPECT_EQ(OpenStates(), before);
  }
}

TEST_F(SecManEditor, AFailureRestoresTheOpenStatesAndIsNotAModification) {
  db.Security()->CloseTables();
  db.Table(kavUserPermissions)->Open();
  {
    TScopedModalHost failing([](TForm&) { throw EInvalidOperation("the dialog failed"); });
    EXPECT_THROW(Editor()->ExecuteVerb(0), EInvalidOperation);
  }
  EXPECT_EQ(OpenStates(), "010000");

  // The last table cannot be opened: the five opened before it are closed again.
  db.Table(kavPermissions)->SetTableName("missing_table");
  int shown = 0;
  TScopedModalHost host([&](TForm&) { ++shown; });
  EXPECT_THROW(Editor()->ExecuteVerb(0), Exception);
  EXPECT_EQ(OpenStates(), "010000");
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(designer.ModifiedCount, 0);
}

TEST_F(SecManEditor, TheVerbMarksTheFormModifiedAndADoubleClickDoesNot) {
  TScopedModalHost host = RecordingHost();  // closes the dialog as a cancel would
  Editor()->Edit();
  EXPECT_EQ(shownManager, db.Manager());
  EXPECT_EQ(designer.ModifiedCount, 0);
  Editor()->ExecuteVerb(0);
  EXPECT_EQ(designer.ModifiedCount, 1);
  shownManager = nullptr;
  Editor()->ExecuteVerb(1);  // no such verb: checks only
  EXPECT_EQ(shownManager, nullptr);
  EXPECT_EQ(designer.ModifiedCount, 1);
}

}  // namespace kav
