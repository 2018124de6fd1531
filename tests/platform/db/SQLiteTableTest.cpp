#include <gtest/gtest.h>

#include "SQLiteTable.h"
#include "TempDatabase.h"

using Names = std::vector<String>;

namespace {
class SQLiteTableTest : public testing::Test {
 protected:
  void SetUp() override {
    Connection = Db.Connect(Owner.get());
    Connection->ExecSQL(
        "CREATE TABLE users (UserName TEXT NOT NULL UNIQUE, FullName TEXT, AccessCount INTEGER)");
    for (const char* name : {"alice", "bob"})
      Connection->ExecSQL("INSERT INTO users (UserName, AccessCount) VALUES (?1, 0)", {name});
  }

  TSQLiteTable* Table(TSQLiteConnection* connection, const String& name = "users") {
    auto* table = new TSQLiteTable(Owner.get());
    table->SetConnection(connection);
    table->SetTableName(name);
    return table;
  }
  TSQLiteTable* OpenTable(TSQLiteConnection* connection, const String& name = "users") {
    TSQLiteTable* table = Table(connection, name);
    table->Open();
    return table;
  }

  // What the file holds, read past every table object.
  std::vector<Names> Select(const String& sql) {
    std::vector<Names> rows;
    Connection->Run(sql, {}, [&](const TSQLiteStatement& row) {
      Names values;
      for (int i = 0; i < row.ColumnCount(); ++i) values.push_back(row.Column(i).AsString());
      rows.push_back(values);
    });
    return rows;
  }

  static Names UserNames(TDataSet* ds) {
    Names names;
    for (ds->First(); !ds->Eof(); ds->Next())
      names.push_back(ds->FieldByName("UserName")->AsString());
    return names;
  }

  TempDatabase Db;
  TOwned<TComponent> Owner{new TComponent(nullptr)};
  TSQLiteConnection* Connection = nullptr;
};
}  // namespace

TEST_F(SQLiteTableTest, ConnectionsSeeEachOthersCommittedRowsAtFirstAndLocate) {
  TSQLiteConnection* other = Db.Connect(Owner.get());
  struct {
    const char* how;
    TSQLiteConnection* writerConnection;
  } cases[] = {{"two connections", other}, {"two tables on one connection", Connection}};
  for (auto& c : cases) {
    TSQLiteTable* reader = OpenTable(Connection);
    TSQLiteTable* writer = OpenTable(c.writerConnection);
    writer->AppendRecord({"carol"});
    EXPECT_TRUE(reader->Locate("UserName", "carol")) << c.how;
    EXPECT_EQ(reader->RecordCount(), 3) << c.how;
    ASSERT_TRUE(writer->Locate("UserName", "alice"));
    writer->Delete();
    EXPECT_EQ(UserNames(reader), (Names{"bob", "carol"})) << c.how;
    ASSERT_TRUE(writer->Locate("UserName", "carol"));
    writer->Delete();
    writer->AppendRecord({"alice"});
    reader->Free();
    writer->Free();
  }
}

// Locate skips the data_version query while the shared WAL index is unchanged; every kind of
// commit must still show, also after a checkpoint has reset the WAL.
TEST_F(SQLiteTableTest, EveryCommitOfAnotherConnectionIsSeenByTheNextLocate) {
  TSQLiteTable* reader = OpenTable(Connection);
  TSQLiteConnection* other = Db.Connect(Owner.get());
  for (int i = 0; i < 40; ++i) {
    String name = "user" + IntToStr(i);
    EXPECT_FALSE(reader->Locate("UserName", name));
    if (i % 10 == 9) other->ExecSQL("PRAGMA wal_checkpoint(TRUNCATE)");
    other->ExecSQL("INSERT INTO users (UserName) VALUES (?1)", {name});
    EXPECT_TRUE(reader->Locate("UserName", name)) << name;
    other->ExecSQL("UPDATE users SET FullName = ?1 WHERE UserName = 'bob'", {name});
    ASSERT_TRUE(reader->Locate("UserName", "bob"));
    EXPECT_EQ(reader->FieldByName("FullName")->AsString(), name);
  }
}

TEST_F(SQLiteTableTest, AnEditIsNotReloadedAndWritesOnlyTheChangedColumns) {
  TSQLiteTable* users = OpenTable(Connection);
  ASSERT_TRUE(users->Locate("UserName", "bob"));
  users->Edit();
  users->FieldByName("AccessCount")->SetAsInteger(5);
  TSQLiteConnection* other = Db.Connect(Owner.get());
  other->ExecSQL("UPDATE users SET FullName = 'Bob B' WHERE UserName = 'bob'");
  other->ExecSQL("INSERT INTO users (UserName) VALUES ('carol')");
  EXPECT_EQ(users->FieldByName("AccessCount")->AsInteger(), 5);
  EXPECT_EQ(users->RecordCount(), 2);
  users->Post();
  EXPECT_EQ(users->FieldByName("FullName")->AsString(), "Bob B");  // the stored row, read back
  EXPECT_EQ(Select("SELECT FullName, AccessCount FROM users WHERE UserName = 'bob'"),
            (std::vector<Names>{{"Bob B", "5"}}));
  EXPECT_EQ(UserNames(users), (Names{"alice", "bob", "carol"}));
}

TEST_F(SQLiteTableTest, ARefusedPostStaysPendingAndWritesNothing) {
  TSQLiteTable* users = OpenTable(Connection);
  users->Append();
  users->FieldByName("UserName")->SetAsString("bob");
  users->FieldByName("FullName")->SetAsString("Second Bob");
  try {
    users->Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "UNIQUE constraint failed: users.UserName");
  }
  EXPECT_EQ(users->State(), dsInsert);
  EXPECT_EQ(users->FieldByName("FullName")->AsString(), "Second Bob");
  EXPECT_FALSE(Connection->InTransaction());
  users->FieldByName("UserName")->SetAsString("bobby");
  users->Post();
  EXPECT_EQ(Select("SELECT UserName FROM users ORDER BY rowid"),
            (std::vector<Names>{{"alice"}, {"bob"}, {"bobby"}}));

  users->Edit();
  users->FieldByName("UserName")->Clear();
  EXPECT_THROW(users->Post(), EDatabaseError);  // NOT NULL
  EXPECT_EQ(users->State(), dsEdit);
  users->Cancel();
  EXPECT_EQ(users->FieldByName("UserName")->AsString(), "bobby");
}

TEST_F(SQLiteTableTest, ARowDeletedByAnotherConnectionCannotBeWritten) {
  TSQLiteTable* users = OpenTable(Connection);
  TSQLiteConnection* other = Db.Connect(Owner.get());
  const String gone = "Record not found or changed by another user";
  for (bool deleting : {false, true}) {
    ASSERT_TRUE(users->Locate("UserName", "bob"));
    other->ExecSQL("DELETE FROM users WHERE UserName = 'bob'");
    users->Edit();
    users->FieldByName("FullName")->SetAsString("Bob B");
    try {
      deleting ? users->Delete() : users->Post();
      FAIL();
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), gone);
    }
    EXPECT_EQ(users->State(), dsEdit);
    users->Cancel();
    EXPECT_EQ(UserNames(users), Names{"alice"});  // First reads the file again
    other->ExecSQL("INSERT INTO users (UserName) VALUES ('bob')");
  }
  EXPECT_EQ(Select("SELECT count(*) FROM users"), (std::vector<Names>{{"2"}}));
}

TEST_F(SQLiteTableTest, HostileNamesFailCleanlyAndChangeNothing) {
  for (String name : {String("users\"; DROP TABLE users; --"), String("users\0x", 7),
                      String("users) ; DELETE FROM users; --"), String()}) {
    TSQLiteTable* table = Table(Connection, name);
    EXPECT_THROW(table->Open(), EDatabaseError) << name;
    EXPECT_THROW(table->FieldByName("UserName"), EDatabaseError) << name;
    table->Free();
  }
  TSQLiteTable* users = OpenTable(Connection);
  for (const char* field : {"UserName\" FROM users; DROP TABLE users; --", "rowid", "UserName;"}) {
    EXPECT_THROW(users->FieldByName(field), EDatabaseError) << field;
    EXPECT_THROW(users->Locate(field, "bob"), EDatabaseError) << field;
  }
  EXPECT_EQ(Select("SELECT count(*) FROM users"), (std::vector<Names>{{"2"}}));

  // A name that needs quoting works all the way through.
  Connection->ExecSQL("CREATE TABLE \"odd \"\"name\" (\"a \"\"b\" TEXT)");
  TSQLiteTable* odd = OpenTable(Connection, "odd \"name");
  odd->AppendRecord({"x"});
  odd->Edit();
  odd->FieldByName("a \"b")->SetAsString("y");
  odd->Post();
  EXPECT_EQ(Select("SELECT * FROM \"odd \"\"name\""), (std::vector<Names>{{"y"}}));
  odd->Delete();
  EXPECT_EQ(Select("SELECT count(*) FROM \"odd \"\"name\""), (std::vector<Names>{{"0"}}));
}

TEST_F(SQLiteTableTest, FieldTypesFollowDeclaredTypesAndDatesAreStoredAsISOText) {
  Connection->ExecSQL(
      "CREATE TABLE typed (id INTEGER PRIMARY KEY, flag BOOLEAN, n BIGINT, x REAL, p NUMERIC(9,2), "
      "d DATE, t TIME, dt DATETIME, ts TIMESTAMP, s VARCHAR(20), untyped, "
      "created TEXT DEFAULT 'now')");
  TSQLiteTable* typed = Table(Connection, "typed");
  std::vector<TFieldType> expected = {ftInteger,  ftBoolean, ftInteger, ftFloat,
                                      ftFloat,    ftDate,    ftTime,    ftDateTime,
                                      ftDateTime, ftString,  ftString,  ftString};
  ASSERT_EQ(typed->FieldCount(), static_cast<int>(expected.size()));  // known while closed
  for (int i = 0; i < typed->FieldCount(); ++i)
    EXPECT_EQ(typed->Fields(i)->DataType(), expected[i]) << typed->Fields(i)->FieldName();

  typed->Open();
  typed->Append();
  typed->FieldByName("flag")->SetAsBoolean(true);
  typed->FieldByName("d")->SetAsDateTime(EncodeDate(2024, 2, 29));
  typed->FieldByName("t")->SetAsDateTime(EncodeTime(7, 5, 9));
  typed->FieldByName("dt")->SetAsString("2024-02-29 07:05:09");
  typed->Post();
  EXPECT_EQ(typed->FieldByName("id")->AsInteger(), 1);  // read back from the file
  EXPECT_EQ(typed->FieldByName("created")->AsString(), "now");
  EXPECT_EQ(
      Select("SELECT flag, typeof(d), d, t, dt, created FROM typed"),
      (std::vector<Names>{{"1", "text", "2024-02-29", "07:05:09", "2024-02-29T07:05:09", "now"}}));

  // A value that does not fit its column's type is shown as stored, not hidden.
  Connection->ExecSQL("INSERT INTO typed (d) VALUES ('someday')");
  typed->First();
  typed->Next();
  EXPECT_EQ(typed->FieldByName("d")->AsString(), "someday");
  EXPECT_THROW(typed->FieldByName("d")->AsDateTime(), EConvertError);
  EXPECT_EQ(typed->FieldByName("d")->AsString(), "someday");
}

TEST_F(SQLiteTableTest, RolledBackWritesAreReadAgain) {
  TSQLiteTable* users = OpenTable(Connection);
  Connection->StartTransaction();
  users->AppendRecord({"carol"});
  EXPECT_TRUE(Connection->InTransaction());  // the post joined it
  Connection->Rollback();
  EXPECT_EQ(UserNames(users), (Names{"alice", "bob"}));

  Connection->StartTransaction();
  users->AppendRecord({"dave"});
  Connection->Commit();
  EXPECT_EQ(Select("SELECT count(*) FROM users"), (std::vector<Names>{{"3"}}));
}

TEST_F(SQLiteTableTest, SettingsAndConnectionLifetime) {
  TSQLiteTable* users = Table(nullptr);
  try {
    users->Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Missing Connection");
  }
  users->SetConnection(Connection);
  users->Open();
  EXPECT_THROW(users->SetTableName("other"), EDatabaseError);
  EXPECT_THROW(users->SetConnection(nullptr), EDatabaseError);

  Connection->Close();  // closes its tables
  EXPECT_FALSE(users->Active());
  users->Open();
  EXPECT_TRUE(Connection->Connected());
  Connection->Free();
  EXPECT_FALSE(users->Active());
  EXPECT_EQ(users->Connection(), nullptr);

  auto* missing = new TSQLiteConnection(Owner.get());
  EXPECT_THROW(missing->Open(), EDatabaseError);
  missing->SetDatabaseName(
      (std::filesystem::temp_directory_path() / "no-such-dir" / "x.db").string());
  EXPECT_THROW(missing->Open(), EDatabaseError);
}

TEST_F(SQLiteTableTest, ADatabaseNameIsAPathEvenWhenItLooksLikeAURI) {
  auto previous = std::filesystem::current_path();
  std::filesystem::path dir = std::filesystem::path(Db.Path() + ".dir");
  std::filesystem::create_directory(dir);
  std::filesystem::current_path(dir);
  auto* connection = new TSQLiteConnection(Owner.get());
  connection->SetDatabaseName("file:plain.db?mode=ro");
  connection->ExecSQL("CREATE TABLE t (a TEXT)");  // read-only would refuse this
  connection->Free();
  bool created = std::filesystem::exists(dir / "file:plain.db?mode=ro");
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(created);
}
