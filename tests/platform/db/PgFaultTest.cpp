// A PostgreSQL server that goes away and comes back: a server of the test's own, stopped and
// started as an operator would, never the run's shared one.
#include <gtest/gtest.h>

#include <memory>

#include <kav/platform/db/PgConnection.h>
#include "PgPrivateServer.h"

namespace kav {

namespace {
class PgFaultTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Server = new TPgPrivateServer(); }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }

  void SetUp() override {
    Connection.reset(new TPgConnection(nullptr));
    Connection->SetHost(Server->Host());
    Connection->SetUserName("postgres");
    Connection->SetDatabaseName("postgres");
    Connection->ExecSQL("DROP TABLE IF EXISTS t");
    Connection->ExecSQL("CREATE TABLE t (id SERIAL PRIMARY KEY, name TEXT)");
    Connection->ExecSQL("INSERT INTO t (name) VALUES ('before')");
  }

  int64_t Rows() {
    int64_t rows = 0;
    Connection->Run("SELECT count(*) FROM t", {},
                    [&](const TPgRow& row) { rows = row.Column(0).AsInteger(); });
    return rows;
  }

  static TPgPrivateServer* Server;
  TOwned<TPgConnection> Connection;
};

TPgPrivateServer* PgFaultTest::Server = nullptr;

const char* const kInsert = "INSERT INTO t (name) VALUES ('after')";
}  // namespace

// After a restart the connection's next statement meets the cut: a read on its own goes again
// on a new connection, anything that may have changed something is the caller's to retry.
TEST_F(PgFaultTest, AfterARestartOnlyAReadOnItsOwnIsSentAgain) {
  const struct {
    const char* Case;
    bool InTransaction;
    const char* Sql;
    bool Retried;
  } cases[] = {
      {"a read", false, "SELECT count(*) FROM t", true},
      {"a read with leading space", false, "\n  select name FROM t", true},
      {"a write", false, kInsert, false},
      {"a read inside a transaction", true, "SELECT count(*) FROM t", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    Rows();  // the connection is open
    if (c.InTransaction) Connection->StartTransaction();
    Server->Pause();
    Server->Resume();
    if (c.Retried) {
      EXPECT_NO_THROW(Connection->Run(c.Sql, {}));
    } else {
      try {
        Connection->Run(c.Sql, {});
        ADD_FAILURE() << "no error";
      } catch (const EDatabaseUnreachable& e) {
        EXPECT_TRUE(e.ChangeLost());
        EXPECT_EQ(e.Message(),
                  "The change could not be saved because the database could not be reached; "
                  "try again.");
      }
    }
    EXPECT_FALSE(Connection->InTransaction());
    // Nothing was written behind the caller's back; the next attempt works.
    EXPECT_EQ(Rows(), 1);
    Connection->Run(kInsert, {});
    EXPECT_EQ(Rows(), 2);
    Connection->ExecSQL("DELETE FROM t WHERE name = 'after'");
  }
}

// While the server is down every call says so plainly, with the driver's words (which name
// the server's socket) kept for the log; once it is back the connection recovers by itself.
TEST_F(PgFaultTest, WhileTheServerIsDownCallsFailPlainlyAndRecoverAfter) {
  Rows();
  Server->Pause();
  const struct {
    const char* Sql;
    bool ChangeLost;
  } cases[] = {
      {"SELECT count(*) FROM t", false},
      {kInsert, true},
      {"SELECT count(*) FROM t", false},  // a second time: the open is tried again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    try {
      Connection->Run(c.Sql, {});
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseUnreachable& e) {
      EXPECT_EQ(e.ChangeLost(), c.ChangeLost);
      EXPECT_EQ(e.Message().find(Server->Host()), String::npos) << e.Message();
      EXPECT_NE(e.Detail().find(Server->Host()), String::npos) << e.Detail();
    }
  }
  Server->Resume();
  EXPECT_EQ(Rows(), 1);
}

// Only a lost or refused connection is "unreachable": a statement the server refuses is
// reported with the server's own words, as before, and the connection stays.
TEST_F(PgFaultTest, OtherErrorsKeepTheirOwnMessage) {
  const struct {
    const char* Sql;
    const char* Said;
  } cases[] = {
      {"SELECT nosuchcolumn FROM t", "nosuchcolumn"},
      {"INSERT INTO t (id, name) VALUES (1, 'twice')", "duplicate key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    try {
      Connection->Run(c.Sql, {});
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseUnreachable& e) {
      ADD_FAILURE() << "taken for unreachable: " << e.Detail();
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find(c.Said), String::npos) << e.Message();
    }
    EXPECT_TRUE(Connection->Connected());
  }
}

}  // namespace kav
