// The contract that SQLite and PostgreSQL tables share, run on both.
#include <gtest/gtest.h>

#include <functional>

#include "TableBackends.h"

namespace kav {

namespace {
template <class Backend>
class TableTest : public TableFixture<Backend> {
 protected:
  void SetUp() override {
    this->CreateTrackedTable("users",
                             "UserName TEXT NOT NULL UNIQUE, FullName TEXT, AccessCount INTEGER");
    for (const char* name : {"alice", "bob"})
      this->Main->ExecSQL("INSERT INTO users (UserName, AccessCount) VALUES ($1, 0)", {name});
  }
};

class BackendName {
 public:
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, SQLiteBackend> ? "SQLite" : "Postgres";
  }
};
}  // namespace

using Backends = testing::Types<SQLiteBackend, PgBackend>;
TYPED_TEST_SUITE(TableTest, Backends, BackendName);

TYPED_TEST(TableTest, ConnectionsSeeEachOthersCommittedRowsAtFirstAndLocate) {
  auto* other = this->Connect();
  struct {
    const char* how;
    typename TypeParam::Connection* writerConnection;
  } cases[] = {{"two connections", other}, {"two tables on one connection", this->Main}};
  for (auto& c : cases) {
    auto* reader = this->OpenTable(this->Main);
    auto* writer = this->OpenTable(c.writerConnection);
    writer->AppendRecord({"carol"});
    EXPECT_TRUE(reader->Locate("UserName", "carol")) << c.how;
    EXPECT_EQ(reader->RecordCount(), 3) << c.how;
    ASSERT_TRUE(writer->Locate("UserName", "alice"));
    writer->Delete();
    EXPECT_EQ(this->UserNames(reader), (Names{"bob", "carol"})) << c.how;
    ASSERT_TRUE(writer->Locate("UserName", "carol"));
    writer->Delete();
    writer->AppendRecord({"alice"});
    reader->Free();
    writer->Free();
  }
}

// Every kind of write by plain SQL on another connection shows at the next Locate.
TYPED_TEST(TableTest, EveryWriteOfAnotherConnectionIsSeenByTheNextLocate) {
  auto* reader = this->OpenTable(this->Main);
  auto* other = this->Connect();
  for (int i = 0; i < 10; ++i) {
    String name = "user" + IntToStr(i);
    EXPECT_FALSE(reader->Locate("UserName", name));
    other->ExecSQL("INSERT INTO users (UserName) VALUES ($1)", {name});
    EXPECT_TRUE(reader->Locate("UserName", name)) << name;
    other->ExecSQL("UPDATE users SET FullName = $1 WHERE UserName = 'bob'", {name});
    ASSERT_TRUE(reader->Locate("UserName", "bob"));
    EXPECT_EQ(reader->FieldByName("FullName")->AsString(), name);
  }
  other->ExecSQL("DELETE FROM users WHERE UserName <> 'alice'");
  EXPECT_FALSE(reader->Locate("UserName", "bob"));
  EXPECT_EQ(reader->RecordCount(), 1);
}

// A reader can tell whether the rows it showed are still the dataset's: its own writes leave
// the read count and bring no newer rows; another connection's write shows as newer rows,
// read (and counted) at the next Locate, the rows staying as they were until then.
TYPED_TEST(TableTest, NewerRowsAreNoticedWithoutBeingReadAndCountedOnceRead) {
  auto* table = this->OpenTable(this->Main);
  auto* other = this->Connect();
  const int64_t opened = table->ReadCount();
  table->AppendRecord({"carol"});
  ASSERT_TRUE(table->Locate("UserName", "bob"));
  table->Edit();
  table->FieldByName("FullName")->SetAsString("Bob");
  table->Post();
  EXPECT_FALSE(table->HasNewerRows()) << "own writes";
  EXPECT_EQ(table->ReadCount(), opened) << "own writes";
  other->ExecSQL("UPDATE users SET FullName = 'Alice' WHERE UserName = 'alice'");
  EXPECT_TRUE(table->HasNewerRows()) << "another connection's write";
  EXPECT_EQ(table->ReadCount(), opened) << "noticed, not read";
  EXPECT_EQ(table->FieldByName("UserName")->AsString(), "bob");
  ASSERT_TRUE(table->Locate("UserName", "alice"));
  EXPECT_EQ(table->FieldByName("FullName")->AsString(), "Alice");
  EXPECT_EQ(table->ReadCount(), opened + 1) << "read";
  EXPECT_FALSE(table->HasNewerRows()) << "nothing new";
}

TYPED_TEST(TableTest, AnEditIsNotReloadedAndWritesOnlyTheChangedColumns) {
  auto* users = this->OpenTable(this->Main);
  ASSERT_TRUE(users->Locate("UserName", "bob"));
  users->Edit();
  users->FieldByName("AccessCount")->SetAsInteger(5);
  auto* other = this->Connect();
  other->ExecSQL("UPDATE users SET FullName = 'Bob B' WHERE UserName = 'bob'");
  other->ExecSQL("INSERT INTO users (UserName) VALUES ('carol')");
  EXPECT_EQ(users->FieldByName("AccessCount")->AsInteger(), 5);
  EXPECT_EQ(users->RecordCount(), 2);
  users->Post();
  EXPECT_EQ(users->FieldByName("FullName")->AsString(), "Bob B");  // the stored row, read back
  EXPECT_EQ(this->Select("SELECT FullName, AccessCount FROM users WHERE UserName = 'bob'"),
            (std::vector<Names>{{"Bob B", "5"}}));
  EXPECT_EQ(this->UserNames(users), (Names{"alice", "bob", "carol"}));
}

TYPED_TEST(TableTest, ARefusedPostStaysPendingAndWritesNothing) {
  auto* users = this->OpenTable(this->Main);
  users->Append();
  users->FieldByName("UserName")->SetAsString("bob");
  users->FieldByName("FullName")->SetAsString("Second Bob");
  try {
    users->Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), TypeParam::UniqueViolation);
  }
  EXPECT_EQ(users->State(), dsInsert);
  EXPECT_EQ(users->FieldByName("FullName")->AsString(), "Second Bob");
  EXPECT_FALSE(this->Main->InTransaction());
  users->FieldByName("UserName")->SetAsString("bobby");
  users->Post();
  EXPECT_EQ(this->Select("SELECT UserName FROM users ORDER BY ID"),
            (std::vector<Names>{{"alice"}, {"bob"}, {"bobby"}}));

  users->Edit();
  users->FieldByName("UserName")->Clear();
  EXPECT_THROW(users->Post(), EDatabaseError);  // NOT NULL
  EXPECT_EQ(users->State(), dsEdit);
  users->Cancel();
  EXPECT_EQ(users->FieldByName("UserName")->AsString(), "bobby");
}

// Inside the application's transaction a refused post is undone alone: the transaction goes on
// and what it wrote before is committed with it.
TYPED_TEST(TableTest, ARefusedPostInsideATransactionLeavesItUsable) {
  auto* users = this->OpenTable(this->Main);
  this->Main->StartTransaction();
  users->AppendRecord({"carol"});
  users->Append();
  users->FieldByName("UserName")->SetAsString("bob");
  EXPECT_THROW(users->Post(), EDatabaseError);
  EXPECT_TRUE(this->Main->InTransaction());
  users->FieldByName("UserName")->SetAsString("dave");
  users->Post();
  this->Main->Commit();
  EXPECT_EQ(this->Select("SELECT UserName FROM users ORDER BY ID"),
            (std::vector<Names>{{"alice"}, {"bob"}, {"carol"}, {"dave"}}));
}

TYPED_TEST(TableTest, ARowDeletedByAnotherConnectionCannotBeWritten) {
  auto* users = this->OpenTable(this->Main);
  auto* other = this->Connect();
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
    EXPECT_EQ(this->UserNames(users), Names{"alice"});  // First reads the rows again
    other->ExecSQL("INSERT INTO users (UserName) VALUES ('bob')");
  }
  EXPECT_EQ(this->Select("SELECT count(*) FROM users"), (std::vector<Names>{{"2"}}));
}

// Two sessions edit bob from what they both read (FullName Null, AccessCount 0). The second
// post of a column the first changed is refused, stays pending and leaves the first's value,
// which the next Locate shows; a post of another column is kept beside the first's change.
TYPED_TEST(TableTest, AnEditOfAColumnSomeoneChangedSinceItWasReadIsRefused) {
  const String changed = "Record not found or changed by another user";
  struct {
    const char* first;
    const char* second;
  } cases[] = {{"FullName", "FullName"},
               {"AccessCount", "AccessCount"},
               {"FullName", "AccessCount"},
               {"AccessCount", "FullName"}};
  auto* other = this->Connect();
  for (auto& c : cases) {
    SCOPED_TRACE(String(c.first) + " then " + c.second);
    this->Main->ExecSQL("UPDATE users SET FullName = NULL, AccessCount = 0");
    auto* first = this->OpenTable(this->Main);
    auto* second = this->OpenTable(other);
    ASSERT_TRUE(first->Locate("UserName", "bob"));
    ASSERT_TRUE(second->Locate("UserName", "bob"));
    second->Edit();
    second->FieldByName(c.second)->SetAsString("2");
    first->Edit();
    first->FieldByName(c.first)->SetAsString("1");
    first->Post();
    // The pending row is not read again under the edit.
    Variant asRead = String(c.first) == "FullName" ? Variant(Null) : Variant(0);
    EXPECT_TRUE(second->Lookup("UserName", "bob", c.first) == asRead);
    String bob = "SELECT FullName, AccessCount FROM users WHERE UserName = 'bob'";
    if (String(c.first) == c.second) {
      try {
        second->Post();
        ADD_FAILURE() << "not refused";
      } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), changed);
      }
      EXPECT_EQ(second->State(), dsEdit);
      EXPECT_EQ(second->FieldByName(c.second)->AsString(), "2");
      EXPECT_EQ(this->Select(bob)[0][String(c.first) == "FullName" ? 0 : 1], "1");
      second->Cancel();
      ASSERT_TRUE(second->Locate("UserName", "bob"));
      EXPECT_EQ(second->FieldByName(c.first)->AsString(), "1");
    } else {
      second->Post();
      Names both = String(c.first) == "FullName" ? Names{"1", "2"} : Names{"2", "1"};
      EXPECT_EQ(this->Select(bob), std::vector<Names>{both});
      EXPECT_EQ(second->FieldByName(c.first)->AsString(), "1");  // the stored row, read back
    }
    first->Free();
    second->Free();
  }
}

// A post of two columns is refused when someone else changed either of them since it was read,
// the second as much as the first, and writes neither; a change to a third column is kept.
TYPED_TEST(TableTest, AnEditOfTwoColumnsIsRefusedWhenEitherChangedSinceItWasRead) {
  struct {
    const char* column;  // theirs
    const char* value;
    bool refused;
    Names stored;  // FullName, AccessCount afterwards
  } cases[] = {{"FullName", "Theirs", true, {"Theirs", "0"}},
               {"AccessCount", "5", true, {"Bob", "5"}},
               {"UserName", "robert", false, {"Mine", "7"}}};
  auto* other = this->Connect();
  for (auto& c : cases) {
    SCOPED_TRACE(c.column);
    this->Main->ExecSQL("UPDATE users SET FullName = 'Bob', AccessCount = 0");
    auto* mine = this->OpenTable(this->Main);
    ASSERT_TRUE(mine->Locate("UserName", "bob"));
    mine->Edit();
    mine->FieldByName("FullName")->SetAsString("Mine");
    mine->FieldByName("AccessCount")->SetAsString("7");
    other->ExecSQL(String("UPDATE users SET ") + c.column + " = $1 WHERE UserName = 'bob'",
                   {c.value});
    if (c.refused) {
      EXPECT_THROW(mine->Post(), EDatabaseError);
      mine->Cancel();
    } else {
      mine->Post();
    }
    EXPECT_EQ(this->Select("SELECT FullName, AccessCount FROM users WHERE UserName <> 'alice'"),
              std::vector<Names>{c.stored});
    mine->Free();
  }
}

// A delete is not held back by a change made since the row was read: removing the row is what
// was asked, and the change goes with it.
TYPED_TEST(TableTest, ADeleteRemovesARowChangedSinceItWasRead) {
  auto* users = this->OpenTable(this->Main);
  ASSERT_TRUE(users->Locate("UserName", "bob"));
  this->Connect()->ExecSQL("UPDATE users SET FullName = 'Bob B' WHERE UserName = 'bob'");
  users->Delete();
  EXPECT_EQ(this->Select("SELECT UserName FROM users"), std::vector<Names>{{"alice"}});
}

TYPED_TEST(TableTest, HostileNamesFailCleanlyAndChangeNothing) {
  for (String name : {String("users\"; DROP TABLE users; --"), String("users\0x", 7),
                      String("users) ; DELETE FROM users; --"), String()}) {
    auto* table = this->NewTable(this->Main, name);
    EXPECT_THROW(table->Open(), EDatabaseError) << name;
    EXPECT_THROW(table->FieldByName("UserName"), EDatabaseError) << name;
    table->Free();
  }
  auto* users = this->OpenTable(this->Main);
  for (const char* field : {"UserName\" FROM users; DROP TABLE users; --", "rowid", "UserName;"}) {
    EXPECT_THROW(users->FieldByName(field), EDatabaseError) << field;
    EXPECT_THROW(users->Locate(field, "bob"), EDatabaseError) << field;
  }
  EXPECT_EQ(this->Select("SELECT count(*) FROM users"), (std::vector<Names>{{"2"}}));

  // A name that needs quoting works all the way through.
  this->CreateTable("\"odd \"\"name\"", "\"a \"\"b\" TEXT");
  this->DB.Track(this->Main, "odd \"name");
  auto* odd = this->NewTable(this->Main, "odd \"name");
  odd->Open();
  odd->AppendRecord({"x"});
  odd->Edit();
  odd->FieldByName("a \"b")->SetAsString("y");
  odd->Post();
  EXPECT_EQ(this->Select("SELECT \"a \"\"b\" FROM \"odd \"\"name\""), (std::vector<Names>{{"y"}}));
  odd->Delete();
  EXPECT_EQ(this->Select("SELECT count(*) FROM \"odd \"\"name\""), (std::vector<Names>{{"0"}}));
}

TYPED_TEST(TableTest, RolledBackWritesAreReadAgain) {
  auto* users = this->OpenTable(this->Main);
  this->Main->StartTransaction();
  users->AppendRecord({"carol"});
  EXPECT_TRUE(this->Main->InTransaction());  // the post joined it
  this->Main->Rollback();
  EXPECT_EQ(this->UserNames(users), (Names{"alice", "bob"}));

  this->Main->StartTransaction();
  users->AppendRecord({"dave"});
  this->Main->Commit();
  EXPECT_EQ(this->Select("SELECT count(*) FROM users"), (std::vector<Names>{{"3"}}));
}

// Tables reading the same rows hold one copy; a write gives the writer rows of its own, which
// the others take up at their next First or Locate.
TYPED_TEST(TableTest, TablesShareRowsUntilOneWritesAndThenShareTheWrittenOnes) {
  auto* a = this->OpenProbedTable(this->Main);
  auto* b = this->OpenProbedTable(this->DB.SharingConnection(this->Main, this->Owner.get()));
  EXPECT_EQ(a->RowSet(), b->RowSet());
  ASSERT_TRUE(a->Locate("UserName", "bob"));
  ASSERT_TRUE(b->Locate("UserName", "alice"));

  struct {
    const char* write;
    std::function<void()> run;
    Names seen;
  } cases[] = {
      {"append", [&] { b->AppendRecord({"carol"}); }, {"alice", "bob", "carol"}},
      {"edit",
       [&] {
         ASSERT_TRUE(b->Locate("UserName", "carol"));
         b->Edit();
         b->FieldByName("UserName")->SetAsString("dave");
         b->Post();
       },
       {"alice", "bob", "dave"}},
      {"delete",
       [&] {
         ASSERT_TRUE(b->Locate("UserName", "alice"));
         b->Delete();
       },
       {"bob", "dave"}},
  };
  for (auto& c : cases) {
    const TRowSet* before = a->RowSet();
    c.run();
    EXPECT_NE(b->RowSet(), before) << c.write;
    EXPECT_EQ(before->Count(), a->RecordCount()) << c.write << ": the reader's rows are untouched";
    EXPECT_EQ(this->UserNames(a), c.seen) << c.write;
    EXPECT_EQ(a->RowSet(), b->RowSet()) << c.write << ": the written rows are taken up";
  }
  // Alone with its rows, a table changes them in place.
  b->Free();
  const TRowSet* alone = a->RowSet();
  a->AppendRecord({"erin"});
  EXPECT_EQ(a->RowSet(), alone);
}

// What a fresh read would not give stays with the table that made it: rows of a transaction
// (which may be rolled back), a row inserted before others, and rows of other columns.
TYPED_TEST(TableTest, RowsAFreshReadWouldNotGiveAreNotShared) {
  auto* sharing = this->DB.SharingConnection(this->Main, this->Owner.get());
  auto* a = this->OpenProbedTable(this->Main);
  this->Main->StartTransaction();
  a->AppendRecord({"carol"});
  auto* inside = this->OpenProbedTable(this->Main);  // holds the transaction's rows
  this->Main->Rollback();
  // The count the rolled-back write had reached, now for another row.
  this->Main->ExecSQL("INSERT INTO users (UserName) VALUES ('dave')");
  auto* b = this->OpenProbedTable(sharing);
  EXPECT_EQ(this->UserNames(b), (Names{"alice", "bob", "dave"}));
  EXPECT_EQ(this->UserNames(a), (Names{"alice", "bob", "dave"}));
  inside->Free();

  ASSERT_TRUE(a->Locate("UserName", "alice"));
  a->Insert();
  a->FieldByName("UserName")->SetAsString("aaron");
  a->Post();
  EXPECT_EQ(this->UserNames(a), (Names{"aaron", "alice", "bob", "dave"}));
  auto* c = this->OpenProbedTable(sharing);
  EXPECT_EQ(this->UserNames(c), (Names{"alice", "bob", "dave", "aaron"}));

  this->Main->ExecSQL("ALTER TABLE users ADD COLUMN Note TEXT");
  auto* wider = this->OpenProbedTable(sharing);
  EXPECT_NE(wider->RowSet(), c->RowSet());
  EXPECT_EQ(wider->FieldCount(), c->FieldCount() + 1);
  ASSERT_TRUE(wider->Locate("UserName", "aaron"));
  EXPECT_TRUE(wider->FieldByName("Note")->IsNull());
}

TYPED_TEST(TableTest, SettingsAndConnectionLifetime) {
  auto* users = this->NewTable(nullptr);
  try {
    users->Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Missing Connection");
  }
  users->SetConnection(this->Main);
  users->Open();
  EXPECT_THROW(users->SetTableName("other"), EDatabaseError);
  EXPECT_THROW(users->SetConnection(nullptr), EDatabaseError);

  this->Main->Close();  // closes its tables
  EXPECT_FALSE(users->Active());
  users->Open();
  EXPECT_TRUE(this->Main->Connected());
  this->Main->Free();
  EXPECT_FALSE(users->Active());
  EXPECT_EQ(users->Connection(), nullptr);
}

namespace {
// Writes a line per change into "hook_log" through the table's connection, then fails when told.
template <class Connection>
class TLoggingHook : public TDataSetWriteHook {
 public:
  explicit TLoggingHook(Connection* connection) : FConnection(connection) {}
  void DataSetWriting(const TRecordChange& change) override {
    String before = change.Kind == rcInsert ? "-" : change.OldValue("UserName").AsString();
    String after = change.Kind == rcDelete ? "-" : change.NewValue("UserName").AsString();
    FConnection->ExecSQL("INSERT INTO hook_log (Entry) VALUES ($1)", {before + ">" + after});
    if (Fail) throw Exception("the hook failed");
  }
  bool Fail = false;

 private:
  Connection* FConnection;
};
}  // namespace

// The hook sees each write inside its transaction; when it fails, neither the row nor what the
// hook wrote is kept, and an application's transaction around it goes on.
TYPED_TEST(TableTest, AWriteHookRunsInTheWritesTransaction) {
  this->CreateTable("hook_log", "Entry TEXT NOT NULL");
  auto* users = this->OpenTable(this->Main);
  TLoggingHook hook(this->Main);
  users->SetWriteHook(&hook);
  auto log = [&] { return this->Select("SELECT Entry FROM hook_log ORDER BY ID"); };
  auto names = [&] { return this->Select("SELECT UserName FROM users ORDER BY ID"); };

  users->AppendRecord({"carol"});
  ASSERT_TRUE(users->Locate("UserName", "alice"));
  users->Edit();
  users->FieldByName("UserName")->SetAsString("alicia");
  users->Post();
  ASSERT_TRUE(users->Locate("UserName", "bob"));
  users->Delete();
  EXPECT_EQ(log(), (std::vector<Names>{{"->carol"}, {"alice>alicia"}, {"bob>-"}}));

  hook.Fail = true;
  users->Append();
  users->FieldByName("UserName")->SetAsString("dave");
  EXPECT_THROW(users->Post(), Exception);
  EXPECT_EQ(users->State(), dsInsert);
  users->Cancel();
  ASSERT_TRUE(users->Locate("UserName", "carol"));
  EXPECT_THROW(users->Delete(), Exception);
  EXPECT_FALSE(this->Main->InTransaction());
  EXPECT_EQ(log().size(), 3u);
  EXPECT_EQ(names(), (std::vector<Names>{{"alicia"}, {"carol"}}));

  this->Main->StartTransaction();
  hook.Fail = false;
  users->AppendRecord({"erin"});
  hook.Fail = true;
  ASSERT_TRUE(users->Locate("UserName", "carol"));
  EXPECT_THROW(users->Delete(), Exception);
  this->Main->Commit();
  EXPECT_EQ(log().size(), 4u);
  EXPECT_EQ(names(), (std::vector<Names>{{"alicia"}, {"carol"}, {"erin"}}));
  users->SetWriteHook(nullptr);
}

namespace {
// Writes into "hook_log", leaves the connection unable to roll back, and fails.
template <class Backend>
class TRollbackBreakingHook : public TDataSetWriteHook {
 public:
  TRollbackBreakingHook(Backend& backend, typename Backend::Connection* connection,
                        TComponent* owner)
      : FBackend(backend), FConnection(connection), FOwner(owner) {}
  void DataSetWriting(const TRecordChange&) override {
    FConnection->ExecSQL("INSERT INTO hook_log (Entry) VALUES ('written')");
    FBackend.BreakRollbacks(FConnection, FOwner);
    throw Exception("the hook failed");
  }

 private:
  Backend& FBackend;
  typename Backend::Connection* FConnection;
  TComponent* FOwner;
};
}  // namespace

// A write whose rollback fails too reports why the write failed, not why the rollback did, and
// once the connection is usable again nothing of the write is stored or shown.
TYPED_TEST(TableTest, AFailedRollbackKeepsTheWritesOwnError) {
  this->CreateTable("hook_log", "Entry TEXT NOT NULL");
  auto* users = this->OpenTable(this->Main);
  TRollbackBreakingHook<TypeParam> hook(this->DB, this->Main, this->Owner.get());
  users->SetWriteHook(&hook);
  users->Append();
  users->FieldByName("UserName")->SetAsString("carol");
  try {
    users->Post();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "the hook failed");
  }
  this->DB.MendRollbacks(this->Main);
  users->SetWriteHook(nullptr);
  users->Cancel();

  EXPECT_EQ(this->Select("SELECT count(*) FROM hook_log"), (std::vector<Names>{{"0"}}));
  EXPECT_EQ(this->UserNames(users), (Names{"alice", "bob"}));
  users->AppendRecord({"dave"});
  EXPECT_EQ(this->UserNames(users), (Names{"alice", "bob", "dave"}));
}

}  // namespace kav
