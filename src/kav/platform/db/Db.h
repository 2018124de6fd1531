// The data layer's registration function; the package init calls it after RegisterRtl.
#pragma once

namespace kav {

// Registers TDataSet, TDataSource, TMemDataSet, TSQLiteConnection, TSQLiteTable, TPgConnection
// and TPgTable with their published properties. Repeating it changes nothing.
void RegisterDb();

}  // namespace kav
