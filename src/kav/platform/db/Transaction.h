// A transaction around a piece of work, for every kind of connection: committed when the work
// returns, rolled back when it raises, and the error passed on.
#pragma once

namespace kav {

template <class TConnection, class TWork>
void RunInTransaction(TConnection& connection, TWork&& work) {
  connection.StartTransaction();
  try {
    work();
    connection.Commit();
  } catch (...) {
    if (connection.InTransaction()) connection.Rollback();
    throw;
  }
}

}  // namespace kav
