// What only SQLite tables do; the shared contract is in TableTest.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <latch>
#include <mutex>
#include <thread>

#include <kav/platform/db/SQLiteTable.h>
#include "TempDatabase.h"

namespace kav {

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

  TempDatabase Db;
  TOwned<TComponent> Owner{new TComponent(nullptr)};
  TSQLiteConnection* Connection = nullptr;
};

// Counts how often it read its rows.
class CountingTable : public TSQLiteTable {
 public:
  using TSQLiteTable::TSQLiteTable;
  int Loads = 0;

 protected:
  void LoadRows() override {
    ++Loads;
    TSQLiteTable::LoadRows();
  }
};
}  // namespace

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

// Connections writing at once wait for each other's write lock: every write is there after.
TEST_F(SQLiteTableTest, ConnectionsWritingAtOnceLoseNoWrite) {
  constexpr int kWriters = 6, kWrites = 40;
  std::vector<TSQLiteTable*> tables;
  for (int w = 0; w < kWriters; ++w) tables.push_back(OpenTable(Db.Connect(Owner.get())));
  std::latch start(kWriters);
  std::mutex errorsLock;
  Names errors;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      TSQLiteTable* table = tables[w];
      start.arrive_and_wait();
      try {
        for (int i = 0; i < kWrites; ++i) {
          table->AppendRecord({"w" + IntToStr(w) + "-" + IntToStr(i)});
          table->Connection()->ExecSQL(
              "UPDATE users SET AccessCount = AccessCount + 1 WHERE UserName = 'alice'");
        }
      } catch (const Exception& e) {
        std::lock_guard guard(errorsLock);
        errors.push_back(e.Message());
      }
    });
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(errors, Names{});
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kWrites; ++i) {
      String name = "w" + IntToStr(w) + "-" + IntToStr(i);
      EXPECT_EQ(Select("SELECT count(*) FROM users WHERE UserName = '" + name + "'"),
                std::vector<Names>{{"1"}})
          << name;
    }
  EXPECT_EQ(Select("SELECT AccessCount FROM users WHERE UserName = 'alice'"),
            std::vector<Names>{{IntToStr(kWriters * kWrites)}});
}

// A write that waits longer than the busy timeout for another connection's write lock fails
// saying so, leaves nothing behind, and goes through once the lock is free.
TEST_F(SQLiteTableTest, AWriteKeptWaitingPastTheBusyTimeoutFailsClearlyAndChangesNothing) {
  TSQLiteConnection* other = Db.Connect(Owner.get());
  other->SetBusyTimeoutMs(20);
  TSQLiteTable* table = OpenTable(other);
  Connection->StartTransaction();
  try {
    table->AppendRecord({"carol"});
    FAIL() << "the write did not wait for the lock";
  } catch (const EDatabaseError& e) {
    EXPECT_THAT(e.Message(), testing::HasSubstr("stayed busy with another connection's write"));
  }
  table->Cancel();
  Connection->Commit();
  EXPECT_EQ(Select("SELECT count(*) FROM users WHERE UserName = 'carol'"),
            std::vector<Names>{{"0"}});
  table->AppendRecord({"carol"});
  EXPECT_EQ(Select("SELECT count(*) FROM users WHERE UserName = 'carol'"),
            std::vector<Names>{{"1"}});
}

// Writes of another connection that only add rows are read alone, any other write reads the
// whole table: whichever it was, the rows and what Locate finds in them are as a fresh read
// gives them.
TEST_F(SQLiteTableTest, AfterAnotherConnectionsWritesTheRowsAreAsAFreshReadGivesThem) {
  struct {
    const char* what;
    std::vector<const char*> sql;
  } cases[] = {
      {"one insert", {"INSERT INTO users (UserName) VALUES ('u1')"}},
      {"two inserts in one statement", {"INSERT INTO users (UserName) VALUES ('u2'), ('u3')"}},
      {"an insert and an update",
       {"BEGIN", "INSERT INTO users (UserName) VALUES ('u4')",
        "UPDATE users SET FullName = 'A' WHERE UserName = 'alice'", "COMMIT"}},
      {"an insert and a delete",
       {"BEGIN", "INSERT INTO users (UserName) VALUES ('u5')",
        "DELETE FROM users WHERE UserName = 'u1'", "COMMIT"}},
      {"a row replaced", {"INSERT OR REPLACE INTO users (UserName, FullName) VALUES ('bob', 'B')"}},
      {"an upsert",
       {"INSERT INTO users (UserName) VALUES ('u2') ON CONFLICT (UserName) DO UPDATE "
        "SET AccessCount = 5"}},
      {"a row given a higher rowid", {"UPDATE users SET rowid = 1000 WHERE UserName = 'alice'"}},
      {"the last row deleted and its rowid taken again",
       {"BEGIN", "DELETE FROM users WHERE rowid = (SELECT max(rowid) FROM users)",
        "INSERT INTO users (UserName) VALUES ('u6')", "COMMIT"}},
      {"a row inserted and changed",
       {"BEGIN", "INSERT INTO users (UserName) VALUES ('u7')",
        "UPDATE users SET FullName = 'seven' WHERE UserName = 'u7'", "COMMIT"}},
      {"an insert after all that", {"INSERT INTO users (UserName) VALUES ('u8')"}},
  };
  auto rowsOf = [](TSQLiteTable* table) {
    std::vector<Names> rows;
    for (table->First(); !table->Eof(); table->Next())
      rows.push_back({table->FieldByName("UserName")->AsString(),
                      table->FieldByName("FullName")->AsString(),
                      table->FieldByName("AccessCount")->AsString()});
    return rows;
  };
  TSQLiteTable* reader = OpenTable(Connection);
  TSQLiteConnection* other = Db.Connect(Owner.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reader->Locate("UserName", "alice");  // the index is built, to be kept or built again
    for (const char* sql : c.sql) other->ExecSQL(sql);
    TSQLiteTable* fresh = OpenTable(other);
    std::vector<Names> expected = rowsOf(fresh);
    fresh->Free();
    ASSERT_EQ(rowsOf(reader), expected);
    for (const Names& row : expected) {
      ASSERT_TRUE(reader->Locate("UserName", row[0])) << row[0];
      EXPECT_EQ(reader->FieldByName("FullName")->AsString(), row[1]) << row[0];
      EXPECT_FALSE(reader->LocateNext("UserName", row[0])) << row[0];
    }
  }
}

// Each table's change counter tells whose rows changed: a write reloads only the table it
// touched, whoever made it, and a table's own posts reload nothing. A file made without the
// counters gets them when a table opens, once.
TEST_F(SQLiteTableTest, AWriteReloadsOnlyTheTableItTouched) {
  Connection->ExecSQL("CREATE TABLE groups (GroupName TEXT)");
  Connection->ExecSQL("CREATE VIEW names AS SELECT UserName FROM users");
  auto open = [&](const String& name) {
    auto* table = new CountingTable(Owner.get());
    table->SetConnection(Connection);
    table->SetTableName(name);
    table->Open();
    return table;
  };
  CountingTable* users = open("users");
  CountingTable* groups = open("GROUPS");  // the same table: names match without case
  CountingTable* names = open("names");    // a view has no counter: any change reloads it
  auto loads = [&] {
    for (TDataSet* table : {users, groups, names}) table->First();
    return std::vector<int>{users->Loads, groups->Loads, names->Loads};
  };
  using Loads = std::vector<int>;
  ASSERT_EQ(loads(), (Loads{1, 1, 1}));
  users->AppendRecord({"carol"});
  groups->AppendRecord({"staff"});
  users->Edit();
  users->FieldByName("FullName")->SetAsString("Carol C");
  users->Post();
  EXPECT_EQ(loads(), (Loads{1, 1, 2}));

  TSQLiteConnection* other = Db.Connect(Owner.get());
  other->ExecSQL("INSERT INTO users (UserName) VALUES ('dave')");
  EXPECT_EQ(loads(), (Loads{2, 1, 3}));
  EXPECT_TRUE(users->Locate("UserName", "dave"));
  Connection->ExecSQL("UPDATE groups SET GroupName = 'sales'");  // past the table objects
  EXPECT_EQ(loads(), (Loads{2, 2, 4}));
  EXPECT_TRUE(groups->Locate("GroupName", "sales"));
  other->ExecSQL("DELETE FROM users WHERE UserName = 'dave'");
  EXPECT_EQ(loads(), (Loads{3, 2, 5}));
  EXPECT_FALSE(users->Locate("UserName", "dave"));

  users->Close();
  users->Open();
  EXPECT_EQ(Select("SELECT table_name FROM kav_change_counts ORDER BY 1"),
            (std::vector<Names>{{"groups"}, {"users"}}));
  EXPECT_EQ(Select("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"),
            (std::vector<Names>{{"6"}}));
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

// Another program may store a value in another form than this table writes it. An edit from
// such a value is not refused for the form, only for a different value.
TEST_F(SQLiteTableTest, AnEditFromAValueStoredInAnotherFormIsRefusedOnlyForAnotherValue) {
  Connection->ExecSQL("CREATE TABLE odd (t TIME, dt DATETIME, flag BOOLEAN)");
  struct {
    const char* column;
    const char* stored;
    const char* storedByOthers;  // a different value in the same form
    const char* edited;
    const char* written;
  } cases[] = {{"t", "07:05:09.000", "07:05:10.000", "08:00:00", "08:00:00"},
               {"dt", "2024-02-29 07:05:09", "2024-02-29 07:05:10", "2024-03-01 08:00:00",
                "2024-03-01T08:00:00"},
               {"flag", "true", "false", "false", "0"}};
  TSQLiteTable* odd = OpenTable(Connection, "odd");
  TSQLiteConnection* other = Db.Connect(Owner.get());
  for (auto& c : cases) {
    SCOPED_TRACE(c.column);
    String column = c.column;
    for (bool changedMeanwhile : {false, true}) {
      Connection->ExecSQL("DELETE FROM odd");
      Connection->ExecSQL("INSERT INTO odd (" + column + ") VALUES (?1)", {c.stored});
      odd->First();
      odd->Edit();
      odd->FieldByName(column)->SetAsString(c.edited);
      if (changedMeanwhile) {
        other->ExecSQL("UPDATE odd SET " + column + " = ?1", {c.storedByOthers});
        EXPECT_THROW(odd->Post(), EDatabaseError);
        odd->Cancel();
        EXPECT_EQ(Select("SELECT " + column + " FROM odd"), std::vector<Names>{{c.storedByOthers}});
      } else {
        odd->Post();
        EXPECT_EQ(Select("SELECT " + column + " FROM odd"), std::vector<Names>{{c.written}});
      }
    }
  }
}

TEST_F(SQLiteTableTest, AFileThatCannotBeOpenedRaises) {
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

TEST_F(SQLiteTableTest, ANewFileAndItsSideFilesAreReadableByTheOwnerOnly) {
  mode_t previous = umask(022);
  String path = Db.Path() + ".new";
  auto* connection = new TSQLiteConnection(Owner.get());
  connection->SetDatabaseName(path);
  connection->ExecSQL("CREATE TABLE t (a TEXT)");
  connection->ExecSQL("INSERT INTO t VALUES ('x')");
  umask(previous);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    SCOPED_TRACE(suffix);
    auto status = std::filesystem::status(path + suffix);
    ASSERT_TRUE(std::filesystem::exists(status));
    EXPECT_EQ(status.permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  connection->Free();
  std::filesystem::remove(path);
}

// A database file that cannot be read (here its path made a folder, which stops root too) is
// unreachable, in plain words with SQLite's kept for the log; once it is back, the next call
// opens it.
TEST_F(SQLiteTableTest, AFileThatCannotBeReadIsUnreachableUntilItIsBack) {
  Connection->Close();
  const String away = Db.Path() + ".away";
  std::filesystem::rename(Db.Path(), away);
  std::filesystem::create_directory(Db.Path());
  const struct {
    const char* Sql;
    bool ChangeLost;
  } cases[] = {
      {"SELECT count(*) FROM users", false},
      {"INSERT INTO users (UserName, AccessCount) VALUES ('carol', 0)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    try {
      Connection->Run(c.Sql, {});
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseUnreachable& e) {
      EXPECT_EQ(e.ChangeLost(), c.ChangeLost);
      EXPECT_EQ(e.Message().find(Db.Path()), String::npos) << e.Message();
      EXPECT_NE(e.Detail().find(Db.Path()), String::npos) << e.Detail();
    }
  }
  std::filesystem::remove(Db.Path());
  std::filesystem::rename(away, Db.Path());
  EXPECT_EQ(Select("SELECT count(*) FROM users"), (std::vector<Names>{{"2"}}));
}

// A file that is there but no database is not "unreachable": its own error stays.
TEST_F(SQLiteTableTest, AFileThatIsNoDatabaseKeepsItsOwnError) {
  Connection->Close();
  {
    std::FILE* f = std::fopen(Db.Path().c_str(), "wb");
    std::fputs("this is not a database file, only some text long enough for a header....", f);
    std::fclose(f);
  }
  try {
    Connection->Run("SELECT count(*) FROM users", {});
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseUnreachable& e) {
    ADD_FAILURE() << "taken for unreachable: " << e.Detail();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("not a database"), String::npos) << e.Message();
  }
}

}  // namespace kav
