// A users dataset of either kind, seeded with alice, bob and carol, so the shared behaviour of
// datasets is tested once for memory and once for SQLite.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "MemDataSet.h"
#include "SQLiteTable.h"
#include "TempDatabase.h"

enum class DataSetKind { Memory, SQLite };

inline String KindName(const testing::TestParamInfo<DataSetKind>& info) {
  return info.param == DataSetKind::Memory ? "Memory" : "SQLite";
}

class UsersFixture : public testing::TestWithParam<DataSetKind> {
 protected:
  void SetUp() override {
    Users = NewUsers();
    Users->SetName("Users");
    Users->Open();
    Users->AppendRecord({"alice", "Alice A", true, 1});
    Users->AppendRecord({"bob", "Bob B", true, 2});
    Users->AppendRecord({"carol", "Carol C", false, 3});
    Users->First();
  }

  // A second view of the same rows: another table on another connection, or for memory the
  // same dataset reopened.
  TDataSet* Reread() {
    if (GetParam() == DataSetKind::Memory) {
      Users->Close();
      Users->Open();
      return Users;
    }
    auto* table = new TSQLiteTable(Owner.get());
    table->SetConnection(Db.Connect(Owner.get()));
    table->SetTableName("users");
    table->Open();
    return table;
  }

  std::vector<String> UserNames(TDataSet* ds) {
    std::vector<String> names;
    for (ds->First(); !ds->Eof(); ds->Next())
      names.push_back(ds->FieldByName("UserName")->AsString());
    return names;
  }

  String Current(const char* field = "UserName") { return Users->FieldByName(field)->AsString(); }

  TempDatabase Db;
  TOwned<TComponent> Owner{new TComponent(nullptr)};
  TDataSet* Users = nullptr;

 private:
  TDataSet* NewUsers() {
    if (GetParam() == DataSetKind::Memory) {
      auto* mem = new TMemDataSet(Owner.get());
      mem->AddField("UserName", ftString);
      mem->AddField("FullName", ftString);
      mem->AddField("Enabled", ftBoolean);
      mem->AddField("AccessCount", ftInteger);
      return mem;
    }
    TSQLiteConnection* connection = Db.Connect(Owner.get());
    connection->ExecSQL(
        "CREATE TABLE users (UserName TEXT NOT NULL UNIQUE, FullName TEXT, Enabled BOOLEAN, "
        "AccessCount INTEGER)");
    auto* table = new TSQLiteTable(Owner.get());
    table->SetConnection(connection);
    table->SetTableName("users");
    return table;
  }
};
