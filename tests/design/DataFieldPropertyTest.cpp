#include <kav/design/uIWDataFieldProperty.h>
#include <kav/platform/db/MemDataSet.h>
#include "DesignPackageFixture.h"

namespace kav {

namespace {
class DataFieldProperty : public DesignPackage {
 protected:
  TOwned<TPropertyEditor> Editor(std::vector<TPersistent*> bindaries,
                                 const char* property = "UserNameField") {
    return GetPropertyEditor(&designer, std::move(bindaries), property);
  }
  static String Values(TPropertyEditor& editor) {
    String values;
    editor.GetValues([&](const String& v) { values += (values.empty() ? "" : ",") + v; });
    return values;
  }
  // A closed table whose fields come in no sorted order, bound to `bindary`.
  TMemDataSet* BindTable(TkavBindary* bindary) {
    auto* table = Add<TMemDataSet>("Table" + IntToStr(form->ComponentCount()));
    for (const char* field : {"Zeta", "Alpha", "Mid"}) table->AddField(field, ftString);
    auto* source = Add<TDataSource>("Source" + IntToStr(form->ComponentCount()));
    source->SetDataSet(table);
    bindary->SetDataSource(source);
    return table;
  }
  TkavSecurityManager* manager = Add<TkavSecurityManager>("Manager2");
  TkavUserBindary* users = manager->UserBindary();
  TkavGroupMembershipBindary* membership = manager->GroupBindary()->GroupMembershipBindary();
};
}  // namespace

TEST_F(DataFieldProperty, TypedTableDotFieldKeepsWhatFollowsTheFirstDot) {
  const std::pair<const char*, const char*> cases[] = {
      {"Users.UserName", "UserName"}, {"a.b.c", "b.c"},    {"Users.", ""},
      {"UserName", "UserName"},       {".Login", "Login"},
  };
  TOwned<TPropertyEditor> editor = Editor({users, membership});
  for (const auto& [typed, stored] : cases) {
    editor->SetValue(typed);
    EXPECT_EQ(users->UserNameField(), stored) << typed;
    EXPECT_EQ(membership->UserNameField(), stored) << typed;
  }
}

TEST_F(DataFieldProperty, OffersTheFirstBindarysFieldNamesForTheHostToSort) {
  TMemDataSet* table = BindTable(users);
  TOwned<TPropertyEditor> editor = Editor({users, membership});
  EXPECT_EQ(editor->ClassName(), "TkavDataFieldProperty");
  EXPECT_EQ(editor->GetAttributes(), (TPropertyAttributes{paValueList, paMultiSelect, paSortList}));
  EXPECT_EQ(Values(*editor), "Zeta,Alpha,Mid");
  EXPECT_FALSE(table->Active());

  TStringList list;
  list.Add("kept");
  dynamic_cast<TkavDataFieldProperty&>(*editor).GetValueList(&list);
  EXPECT_EQ(list.Join(","), "kept,Zeta,Alpha,Mid");
}

TEST_F(DataFieldProperty, ABindaryWithoutDataSourceOrDataSetOffersNothing) {
  EXPECT_EQ(Values(*Editor({users})), "");
  users->SetDataSource(Add<TDataSource>("Empty"));
  EXPECT_EQ(Values(*Editor({users})), "");
  // Only the first selected bindary is asked.
  BindTable(membership);
  EXPECT_EQ(Values(*Editor({users, membership})), "");
}

}  // namespace kav
