#include <gtest/gtest.h>

#include <kav/platform/db/DataSource.h>
#include <kav/platform/db/Db.h>
#include <kav/platform/db/MemDataSet.h>
#include <kav/platform/db/SQLiteTable.h>
#include <kav/platform/rtl/TypInfo.h>
#include "TempDatabase.h"

namespace kav {

TEST(DbRegistry, ClassesAndPublishedPropertiesAreRegistered) {
  RegisterDb();
  struct {
    const char* cls;
    std::vector<const char*> props;
  } cases[] = {
      {"TDataSource", {"DataSet", "Name"}},
      {"TMemDataSet", {"Active", "BeforePost", "AfterPost", "BeforeDelete", "AfterDelete"}},
      {"TSQLiteConnection", {"DatabaseName"}},
      {"TSQLiteTable", {"Connection", "TableName", "Active"}},
      {"TPgConnection", {"Host", "Port", "DatabaseName", "UserName"}},
      {"TPgTable", {"Connection", "TableName", "Active"}},
  };
  TOwned<TComponent> owner(new TComponent(nullptr));
  for (auto& c : cases) {
    const TClassInfo* cls = GetClass(c.cls);
    ASSERT_TRUE(cls->CreateComponent) << c.cls;
    TComponent* made = cls->CreateComponent(owner.get());
    EXPECT_EQ(made->ClassType(), cls);
    for (const char* prop : c.props)
      EXPECT_TRUE(cls->PublishesProperty(prop)) << c.cls << "." << prop;
  }
  EXPECT_FALSE(GetClass("TDataSet")->CreateComponent);                     // abstract
  EXPECT_FALSE(GetClass("TPgConnection")->PublishesProperty("Password"));  // never streamed
}

TEST(DbRegistry, DataSourceDataSetIsReachedByNameAndClearedWhenTheDataSetGoes) {
  RegisterDb();
  TOwned<TComponent> form(new TComponent(nullptr));
  TOwned<TComponent> module(new TComponent(nullptr));
  auto* source = new TDataSource(form.get());
  auto* users = new TMemDataSet(module.get());
  const TPropInfo* dataSet = source->ClassType()->FindProperty("dataset");
  dataSet->SetReference(source, users);
  EXPECT_EQ(source->DataSet(), users);
  EXPECT_EQ(dataSet->GetReference(source), users);
  EXPECT_THROW(dataSet->SetReference(source, form.get()), EInvalidCast);
  users->Free();
  EXPECT_EQ(source->DataSet(), nullptr);
}

TEST(DbRegistry, StreamedActiveOpensOnceEverySettingIsRead) {
  RegisterDb();
  TempDatabase db;
  TOwned<TComponent> form(new TComponent(nullptr));
  TSQLiteConnection* connection = db.Connect(form.get());
  connection->ExecSQL("CREATE TABLE users (UserName TEXT)");
  auto* table = new TSQLiteTable(form.get());
  const TClassInfo* cls = table->ClassType();
  table->SetLoading(true);
  cls->FindProperty("Active")->SetValue(table, true);  // written before the others
  cls->FindProperty("Connection")->SetReference(table, connection);
  cls->FindProperty("TableName")->SetValue(table, "users");
  EXPECT_FALSE(table->Active());
  table->SetLoading(false);
  table->Loaded();
  EXPECT_TRUE(table->Active());
}

}  // namespace kav
