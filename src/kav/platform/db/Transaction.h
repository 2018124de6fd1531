// TTransaction: a scope of work on a connection of either kind that is undone unless it is
// committed. Leaving the scope without Commit (an error on its way out, an early return) rolls
// back through the connection's own Rollback, which keeps the tables' bookkeeping; a rollback
// that fails in turn is swallowed, so the error that caused it is the one the caller hears.
//
// Inside a transaction the application holds, a scope is a savepoint there, or joins it when
// nothing needs undoing alone; the application's own Commit or Rollback then decides.
#pragma once

namespace kav {

template <class TConnection>
class TTransaction {
 public:
  // A transaction of its own (on SQLite BEGIN IMMEDIATE).
  static TTransaction Begin(TConnection& connection) {
    connection.StartTransaction();
    return TTransaction(connection, tkOwn, &TConnection::Commit);
  }
  // A deferred read transaction: one snapshot for several reads (SQLite).
  static TTransaction BeginRead(TConnection& connection) {
    connection.StartReadTransaction();
    return TTransaction(connection, tkOwn, &TConnection::Commit);
  }
  // BEGIN and COMMIT go to the server with the statement after each (PostgreSQL).
  static TTransaction BeginWithNext(TConnection& connection) {
    connection.StartTransactionWithNext();
    return TTransaction(connection, tkOwn, &TConnection::CommitWithNext);
  }
  // A savepoint inside the open transaction, so this work can be undone alone.
  static TTransaction Savepoint(TConnection& connection) {
    connection.StartSavepoint();
    return TTransaction(connection, tkSavepoint, &TConnection::ReleaseSavepoint);
  }
  // Part of the open transaction, with nothing of its own to undo.
  static TTransaction Join(TConnection& connection) {
    return TTransaction(connection, tkJoined, nullptr);
  }

  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;

  ~TTransaction() {
    try {
      Undo();
    } catch (...) {
      // The first error is the one to report; the connection says what state it is left in.
    }
  }

  void Commit() {
    if (FCommit) (FConnection.*FCommit)();
    FCommitted = true;
  }

 private:
  enum TKind { tkOwn, tkSavepoint, tkJoined };
  using TStep = void (TConnection::*)();

  TTransaction(TConnection& connection, TKind kind, TStep commit)
      : FConnection(connection), FKind(kind), FCommit(commit) {}

  // A transaction of its own is over once the connection is out of it: a COMMIT that failed
  // may leave it open, and one that goes with the next statement is not sent yet.
  void Undo() {
    switch (FKind) {
      case tkOwn:
        if (FConnection.InTransaction()) FConnection.Rollback();
        break;
      case tkSavepoint:
        if (!FCommitted) FConnection.RollbackToSavepoint();
        break;
      case tkJoined:
        break;
    }
  }

  TConnection& FConnection;
  TKind FKind;
  TStep FCommit;
  bool FCommitted = false;
};

}  // namespace kav
