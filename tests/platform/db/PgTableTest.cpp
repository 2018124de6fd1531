// What only PostgreSQL tables and connections do; the shared contract is in TableTest.cpp.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "TableBackends.h"
#include "TempFile.h"

namespace kav {

namespace {
class PgTableTest : public TableFixture<PgBackend> {
 protected:
  String MessageOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const EDatabaseUnreachable& e) {
      return e.Detail();
    } catch (const EDatabaseError& e) {
      return e.Message();
    }
    ADD_FAILURE() << "no error";
    return String();
  }
};

String RandomPassword() {
  std::random_device random;
  String text;
  for (int i = 0; i < 24; ++i) text += "0123456789abcdef"[random() % 16];
  return text;
}
}  // namespace

TEST_F(PgTableTest, FieldTypesFollowColumnTypesAndDatesAreStoredNatively) {
  CreateTrackedTable("typed",
                     "flag BOOLEAN, n BIGINT, i INTEGER, s2 SMALLINT, x DOUBLE PRECISION, "
                     "p NUMERIC(9,2), d DATE, t TIME, ts TIMESTAMP, tz TIMESTAMPTZ, "
                     "s VARCHAR(20), created TEXT DEFAULT 'now'");
  Table* typed = NewTable(Main, "typed");
  std::vector<TFieldType> expected = {ftBoolean, ftInteger, ftInteger, ftInteger,  ftFloat,
                                      ftFloat,   ftDate,    ftTime,    ftDateTime, ftString,
                                      ftString,  ftString,  ftInteger};
  ASSERT_EQ(typed->FieldCount(), static_cast<int>(expected.size()));  // known while closed
  for (int i = 0; i < typed->FieldCount(); ++i)
    EXPECT_EQ(typed->Fields(i)->DataType(), expected[i]) << typed->Fields(i)->FieldName();

  typed->Open();
  typed->Append();
  typed->FieldByName("flag")->SetAsBoolean(true);
  typed->FieldByName("x")->SetAsFloat(0.1);
  typed->FieldByName("p")->SetAsString("12.5");
  typed->FieldByName("d")->SetAsDateTime(EncodeDate(2024, 2, 29));
  typed->FieldByName("t")->SetAsDateTime(EncodeTime(7, 5, 9, 250));
  typed->FieldByName("ts")->SetAsString("2024-02-29 07:05:09");
  typed->Post();
  EXPECT_EQ(typed->FieldByName("ID")->AsInteger(), 1);  // read back from the server
  EXPECT_EQ(typed->FieldByName("created")->AsString(), "now");
  EXPECT_EQ(Select("SELECT flag::text, x::text, p::text, d::text, t::text, ts::text FROM typed"),
            (std::vector<Names>{
                {"true", "0.1", "12.50", "2024-02-29", "07:05:09.25", "2024-02-29 07:05:09"}}));
  typed->Close();
  typed->Open();
  EXPECT_EQ(typed->FieldByName("t")->AsDateTime(), EncodeTime(7, 5, 9, 250));
  EXPECT_EQ(typed->FieldByName("ts")->AsDateTime().Value,
            (EncodeDate(2024, 2, 29).Value + EncodeTime(7, 5, 9).Value));
  EXPECT_EQ(typed->FieldByName("x")->AsFloat(), 0.1);
}

// A numeric no double can hold is refused by name, never read as 0; the largest and smallest
// doubles still read.
TEST_F(PgTableTest, ANumericBeyondADoublesRangeRaisesNamingTheColumn) {
  CreateTrackedTable("amounts", "amount NUMERIC");
  Table* amounts = NewTable(Main, "amounts");
  const struct {
    const char* Stored;
    bool Readable;
  } cases[] = {
      {"1e400", false}, {"-1e400", false}, {"1e-400", false},
      {"1e308", true},  {"-1e308", true},  {"2.3e-308", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    Main->ExecSQL("DELETE FROM amounts");
    Main->ExecSQL(String("INSERT INTO amounts (amount) VALUES (") + c.Stored + ")");
    amounts->Close();
    if (c.Readable) {
      amounts->Open();
      EXPECT_EQ(amounts->FieldByName("amount")->AsFloat(), std::stod(c.Stored));
    } else {
      EXPECT_EQ(MessageOf([&] { amounts->Open(); }),
                "The number in column 'amount' is beyond the range of a floating-point value");
    }
  }
}

// Values this table reads inexactly (times to the millisecond, numbers as doubles): an edit from
// such a value is not refused for the digits it could not read, only for a different value.
TEST_F(PgTableTest, AnEditFromAValueReadInexactlyIsRefusedOnlyForAnotherValue) {
  CreateTrackedTable("inexact", "t TIME, ts TIMESTAMP, p NUMERIC, r REAL");
  struct {
    const char* column;
    const char* stored;
    const char* storedByOthers;
    const char* edited;
  } cases[] = {{"t", "07:05:09.123456", "07:05:09.456", "08:00:00"},
               {"ts", "2024-02-29 07:05:09.123456", "2024-02-29 07:05:10", "2024-03-01 08:00:00"},
               {"p", "1.23456789012345678901", "2", "3"},
               {"r", "0.1", "0.2", "0.5"}};
  Table* inexact = OpenTable(Main, "inexact");
  Connection* other = Connect();
  for (auto& c : cases) {
    SCOPED_TRACE(c.column);
    String column = c.column;
    for (bool changedMeanwhile : {false, true}) {
      Main->ExecSQL("DELETE FROM inexact");
      Main->ExecSQL("INSERT INTO inexact (" + column + ") VALUES ($1)", {c.stored});
      inexact->First();
      inexact->Edit();
      inexact->FieldByName(column)->SetAsString(c.edited);
      String stored = "SELECT " + column + "::text FROM inexact";
      if (changedMeanwhile) {
        other->ExecSQL("UPDATE inexact SET " + column + " = $1", {c.storedByOthers});
        EXPECT_THROW(inexact->Post(), EDatabaseError);
        inexact->Cancel();
        EXPECT_EQ(Select(stored), std::vector<Names>{{c.storedByOthers}});
      } else {
        inexact->Post();
        EXPECT_EQ(Select(stored), std::vector<Names>{{c.edited}});
      }
    }
  }
}

// A setting is one value for its own keyword: nothing in it is read as further settings.
TEST_F(PgTableTest, SettingsAreNeverReadAsAConnectionString) {
  for (const char* name : {"dbname=postgres", "postgres user=nobody host=/nowhere",
                           "postgresql://elsewhere/postgres"}) {
    auto* connection = Connect();
    connection->SetDatabaseName(name);
    String message = MessageOf([&] { connection->Open(); });
    EXPECT_NE(message.find("database \"" + String(name) + "\" does not exist"), String::npos)
        << message;
  }
}

TEST_F(PgTableTest, APasswordSignsInFromTheSettingOrTheEnvironmentAndNoMessageRepeatsIt) {
  const String password = RandomPassword();
  const String wrong = RandomPassword();
  Main->ExecSQL("DROP ROLE IF EXISTS kav_password_user");
  Main->ExecSQL("CREATE ROLE kav_password_user LOGIN PASSWORD '" + password + "'");
  auto* connection = Connect();
  connection->SetUserName("kav_password_user");
  connection->SetPassword(wrong);
  String message = MessageOf([&] { connection->Open(); });
  EXPECT_NE(message.find("password authentication failed"), String::npos) << message;
  EXPECT_EQ(message.find(wrong), String::npos) << message;

  connection->SetPassword(password);
  EXPECT_NO_THROW(connection->Open());
  connection->SetPassword(String());  // closes; the environment supplies it now
  setenv("PGPASSWORD", password.c_str(), 1);
  EXPECT_NO_THROW(connection->Open());
  unsetenv("PGPASSWORD");
  connection->Close();
  Main->ExecSQL("DROP ROLE kav_password_user");
}

TEST_F(PgTableTest, AServerThatCannotBeReachedFailsTheOpenClearly) {
  TTempFolder empty;
  auto* connection = Connect();
  connection->SetHost(empty.Path().string());
  String message = MessageOf([&] { connection->Open(); });
  EXPECT_EQ(message.rfind("Cannot connect to database '" + DB.Db.Name() + "': ", 0), 0u) << message;
  EXPECT_NE(message.find("No such file or directory"), String::npos) << message;
  Table* users = NewTable(connection, "users");
  EXPECT_THROW(users->Open(), EDatabaseError);
}

TEST_F(PgTableTest, ATableNeedsAnIntegerKeyAndItsChangeCounter) {
  CreateTrackedTable("plain", "name TEXT");
  Main->ExecSQL("CREATE TABLE nokey (name TEXT)");
  Main->ExecSQL("CREATE TABLE textkey (name TEXT PRIMARY KEY)");
  Main->ExecSQL("CREATE TABLE pairkey (a INT, b INT, PRIMARY KEY (a, b))");
  for (const char* table : {"nokey", "textkey", "pairkey"}) InstallChangeCounter(Main, table);
  Main->ExecSQL("CREATE TABLE untracked (name TEXT, id SERIAL PRIMARY KEY)");
  struct {
    const char* table;
    const char* message;
  } cases[] = {
      {"nokey", "Table 'nokey' needs a primary key of one integer column"},
      {"textkey", "Table 'textkey' needs a primary key of one integer column"},
      {"pairkey", "Table 'pairkey' needs a primary key of one integer column"},
      {"untracked", "Table 'untracked' has no change counter (InstallChangeCounter)"},
      {"Plain", "Table 'Plain' not found"},  // exact case, as the catalog holds it
  };
  for (auto& c : cases) {
    Table* table = NewTable(Main, c.table);
    EXPECT_EQ(MessageOf([&] { table->Open(); }), c.message);
    EXPECT_FALSE(table->Active());
  }
  EXPECT_EQ(NewTable(Main, "untracked")->FieldCount(), 2);  // the field list needs neither
  EXPECT_EQ(MessageOf([&] { InstallChangeCounter(Main, "missing"); }), "Table 'missing' not found");
}

TEST_F(PgTableTest, InstallingTheCounterTwiceChangesNothingAndTruncateIsCounted) {
  CreateTrackedTable("users", "UserName TEXT");
  InstallChangeCounter(Main, "users");
  EXPECT_EQ(Select("SELECT count(*) FROM pg_trigger WHERE tgname = 'kav_count_change'"),
            (std::vector<Names>{{"1"}}));
  Main->ExecSQL("INSERT INTO users (UserName) VALUES ('alice')");
  Table* users = OpenTable(Main);
  EXPECT_EQ(users->RecordCount(), 1);
  Connect()->ExecSQL("TRUNCATE users");
  users->First();
  EXPECT_EQ(users->RecordCount(), 0);
}

// Another process's commit reaches this one only as the server's change notice: the next Locate
// after the notice has arrived sees it.
TEST_F(PgTableTest, AnotherProcesssCommitIsSeenOnceItsNoticeArrives) {
  CreateTrackedTable("users", "UserName TEXT");
  Table* users = OpenTable(Main);
  EXPECT_FALSE(users->Locate("UserName", "alice"));
  pid_t child = fork();
  if (child == 0) {
    // A connection of the child's own; the parent's are left alone.
    TOwned<TPgConnection> writer(DB.Connect(nullptr));
    try {
      writer->ExecSQL("INSERT INTO users (UserName) VALUES ('alice')");
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  bool found = false;
  for (int i = 0; i < 500 && !found; ++i) {
    found = users->Locate("UserName", "alice");
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(found);
}

// The server may drop a connection (restart, idle timeout); the call that finds it gone fails,
// and the next one connects again.
TEST_F(PgTableTest, AConnectionTheServerDroppedIsOpenedAgainAtTheNextCall) {
  CreateTrackedTable("users", "UserName TEXT");
  Main->ExecSQL("INSERT INTO users (UserName) VALUES ('alice')");
  Table* users = OpenTable(Main);
  int64_t pid = 0;
  Main->Run("SELECT pg_backend_pid()", {},
            [&](const TPgRow& row) { pid = row.Column(0).AsInteger(); });
  Connect()->ExecSQL("SELECT pg_terminate_backend($1::int)", {pid});
  // The reload's read meets the cut and goes again on a new connection.
  EXPECT_TRUE(users->Locate("UserName", "alice"));
  EXPECT_TRUE(users->Active());
  Main->Run("SELECT pg_backend_pid()", {},
            [&](const TPgRow& row) { EXPECT_NE(row.Column(0).AsInteger(), pid); });
}

TEST_F(PgTableTest, CommittingATransactionInWhichAStatementFailedRaises) {
  CreateTrackedTable("users", "UserName TEXT UNIQUE");
  Main->StartTransaction();
  Main->ExecSQL("INSERT INTO users (UserName) VALUES ('alice')");
  EXPECT_THROW(Main->ExecSQL("INSERT INTO users (UserName) VALUES ('alice')"), EDatabaseError);
  EXPECT_EQ(MessageOf([&] { Main->Commit(); }),
            "The transaction was rolled back: a statement in it failed");
  EXPECT_FALSE(Main->InTransaction());
  EXPECT_EQ(Select("SELECT count(*) FROM users"), (std::vector<Names>{{"0"}}));
}

namespace {
// Logs each write's new name through the table's connection.
class TNameLog : public TDataSetWriteHook {
 public:
  explicit TNameLog(TPgConnection* connection) : FConnection(connection) {}
  void DataSetWriting(const TRecordChange& change) override {
    FConnection->Run("INSERT INTO hook_log (Entry) VALUES ($1)",
                     {change.NewValue("UserName").AsString()});
  }

 private:
  TPgConnection* FConnection;
};
}  // namespace

// A hooked write's COMMIT travels with the statement after it; a COMMIT the server refuses (a
// deferred constraint) raises its message there, keeps neither the row nor the hook's line, and
// leaves the connection ready for the next write.
TEST_F(PgTableTest, AHookedWriteRefusedAtItsCommitKeepsNothing) {
  CreateTrackedTable("users", "UserName TEXT UNIQUE DEFERRABLE INITIALLY DEFERRED");
  CreateTable("hook_log", "Entry TEXT NOT NULL");
  Table* users = OpenTable(Main);
  TNameLog hook(Main);
  users->SetWriteHook(&hook);
  users->AppendRecord({"alice"});
  String message = MessageOf([&] { users->AppendRecord({"alice"}); });
  EXPECT_NE(message.find("duplicate key"), String::npos) << message;
  users->Cancel();
  EXPECT_FALSE(Main->InTransaction());
  users->AppendRecord({"bob"});
  EXPECT_EQ(Select("SELECT UserName FROM users ORDER BY ID"),
            (std::vector<Names>{{"alice"}, {"bob"}}));
  EXPECT_EQ(Select("SELECT Entry FROM hook_log ORDER BY ID"),
            (std::vector<Names>{{"alice"}, {"bob"}}));
  EXPECT_EQ(UserNames(users), (Names{"alice", "bob"}));
  users->SetWriteHook(nullptr);
}

}  // namespace kav

namespace kav {

// Sessions on a thread pool, each with its own connection, read and write one table whose rows
// they share: every session sees every committed row, and no shared rows change under a reader.
TEST_F(PgTableTest, SessionsOnThreadsShareRowsWhileTheyWrite) {
  CreateTrackedTable("users", "UserName TEXT NOT NULL UNIQUE");
  Main->ExecSQL("INSERT INTO users (UserName) VALUES ('alice')");
  constexpr int kSessions = 4, kWrites = 40;
  std::vector<Table*> tables;
  for (int i = 0; i < kSessions; ++i) tables.push_back(OpenTable(Connect()));
  std::vector<String> errors(kSessions);
  std::vector<std::thread> threads;
  for (int i = 0; i < kSessions; ++i)
    threads.emplace_back([&, i] {
      Table* users = tables[i];
      try {
        for (int n = 0; n < kWrites; ++n) {
          String name = "s" + IntToStr(i) + "_" + IntToStr(n);
          if (!users->Locate("UserName", "alice")) throw Exception("alice is gone");
          users->AppendRecord({name});
          if (!users->Locate("UserName", name)) throw Exception(name + " is not seen");
          if (n % 4 == 0) users->Delete();
        }
      } catch (const Exception& e) {
        errors[i] = e.Message();
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (const String& error : errors) EXPECT_EQ(error, "");
  int stored = 1 + kSessions * (kWrites - kWrites / 4);
  for (Table* users : tables) {
    users->First();
    EXPECT_EQ(users->RecordCount(), stored);
  }
}

// Roles of the cluster for one test, dropped with what they were granted at its end.
class TTestRoles {
 public:
  TTestRoles(TPgConnection* admin, std::vector<String> names) : FAdmin(admin), FNames(names) {
    for (const String& name : FNames) FAdmin->ExecSQL("CREATE ROLE " + name + " LOGIN");
  }
  ~TTestRoles() {
    for (const String& name : FNames) {
      FAdmin->ExecSQL("DROP OWNED BY " + name);
      FAdmin->ExecSQL("DROP ROLE " + name);
    }
  }
  TTestRoles(const TTestRoles&) = delete;
  TTestRoles& operator=(const TTestRoles&) = delete;

 private:
  TPgConnection* FAdmin;
  std::vector<String> FNames;
};

// A row set read by one role is never handed to another, which may see other rows or none; under
// row-level security no rows are shared at all.
TEST_F(PgTableTest, RowsReadAsOneRoleAreNeverSharedWithAnother) {
  String suffix = IntToStr(getpid());
  String alice = "kav_alice_" + suffix, bob = "kav_bob_" + suffix;
  TTestRoles roles(Main, {alice, bob});
  CreateTrackedTable("users", "UserName TEXT NOT NULL UNIQUE");
  Main->ExecSQL("INSERT INTO users (UserName) VALUES ('root')");
  CreateTrackedTable("notes", "UserName TEXT NOT NULL, Owner TEXT NOT NULL");
  Main->ExecSQL("INSERT INTO notes (UserName, Owner) VALUES ('a1', '" + alice + "'), ('a2', '" +
                alice + "'), ('b1', '" + bob + "'), ('c1', 'carol')");
  // A role's own rows, or those of the person an application names in a setting.
  Main->ExecSQL("ALTER TABLE notes ENABLE ROW LEVEL SECURITY");
  Main->ExecSQL(
      "CREATE POLICY own_notes ON notes USING "
      "(owner = coalesce(nullif(current_setting('kav.reader', true), ''), current_user))");
  Main->ExecSQL("GRANT SELECT ON kav_change_counts TO " + alice + ", " + bob);
  Main->ExecSQL("GRANT SELECT ON users TO " + alice);
  Main->ExecSQL("GRANT SELECT ON notes TO " + alice + ", " + bob);
  auto as = [&](const String& role, const String& setup) {
    TPgConnection* connection = Connect();
    connection->SetUserName(role);
    connection->Open();
    if (!setup.empty()) connection->ExecSQL(setup);
    return connection;
  };
  const struct {
    const char* Case;
    const char* Table;
    String First;
    String Second;
    String SecondSetup;
    Names SecondSees;  // empty: refused
  } cases[] = {
      {"no SELECT for the second role", "users", alice, bob, "", {}},
      {"no SELECT after SET ROLE", "users", "postgres", "postgres", "SET ROLE " + bob, {}},
      {"a policy per role", "notes", alice, bob, "", {"b1"}},
      {"a policy after SET ROLE", "notes", alice, "postgres", "SET ROLE " + bob, {"b1"}},
      {"a policy on a setting, one role",
       "notes",
       alice,
       alice,
       "SET kav.reader = 'carol'",
       {"c1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    Table* first = OpenTable(as(c.First, ""), c.Table);
    EXPECT_FALSE(UserNames(first).empty());
    Table* second = NewTable(as(c.Second, c.SecondSetup), c.Table);
    if (c.SecondSees.empty()) {
      EXPECT_NE(MessageOf([&] { second->Open(); }).find("permission denied"), String::npos);
    } else {
      second->Open();
      EXPECT_EQ(UserNames(second), c.SecondSees);
    }
  }
}

}  // namespace kav
