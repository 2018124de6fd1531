// A seeded temporary SQLite security database: the six tables of the schema helper, a security
// manager on them with cheap password hashes, and small seeding helpers.
#pragma once

#include <kav/core-contract/Core.h>
#include <kav/core-contract/uKavSQLiteSecurity.h>
#include "TempFile.h"

namespace kav {

class TSecurityDatabase {
 public:
  // `firstSql` runs before the schema helper, e.g. to make a users table of another shape.
  explicit TSecurityDatabase(const char* firstSql = nullptr) {
    RegisterCore();
    FRoot.reset(new TComponent(nullptr));
    if (firstSql) {
      TOwned<TSQLiteConnection> c(new TSQLiteConnection(nullptr));
      c->SetDatabaseName(FileName());
      c->ExecSQL(firstSql);
    }
    FSecurity = Open(FRoot.get());
  }

  // Another connection to the same file, as a second session would have.
  TkavSQLiteSecurity* Open(TComponent* owner) const {
    auto* security = new TkavSQLiteSecurity(owner, FileName());
    CreateSecuritySchema(security->Connection());
    security->SecurityManager()->SetPasswordCost(1);
    security->OpenTables();
    return security;
  }

  std::string FileName() const { return FFolder.File("security.db"); }
  TkavSecurityManager* Manager() const { return FSecurity->SecurityManager(); }
  TSQLiteTable* Table(TkavSecurityTable t) const { return FSecurity->Table(t); }
  TkavSQLiteSecurity* Security() const { return FSecurity; }

  void AddUser(const String& name, const String& password = "secret",
               const Variant& enabled = true) {
    TkavUserBindary* users = Manager()->UserBindary();
    Append(kavUsers, {{users->UserNameField(), name},
                      {users->PasswordField(),
                       password.empty() ? Variant(Null) : Variant(HashPassword(password, 1))},
                      {users->EnabledField(), enabled}});
  }
  void AddGroup(const String& name) { Append(kavGroups, {{"GroupName", name}}); }
  void AddPermission(const String& name) { Append(kavPermissions, {{"Permission", name}}); }
  // Rows written straight into a table, bypassing the core's checks.
  void Append(TkavSecurityTable t, const std::vector<std::pair<String, Variant>>& values) {
    TSQLiteTable* table = Table(t);
    table->Append();
    for (const auto& [field, value] : values) table->FieldByName(field)->SetValue(value);
    table->Post();
  }
  int Count(TkavSecurityTable t) const {
    Table(t)->First();  // sees rows other connections wrote
    return Table(t)->RecordCount();
  }

 private:
  TTempFolder FFolder;
  TOwned<TComponent> FRoot;
  TkavSQLiteSecurity* FSecurity;
};

}  // namespace kav
