#include <kav/platform/db/Db.h>

#include <mutex>

#include <kav/platform/db/DataSource.h>
#include <kav/platform/db/MemDataSet.h>
#include <kav/platform/db/PgTable.h>
#include <kav/platform/db/SQLiteTable.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/Rtl.h>

namespace kav {

void RegisterDb() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterRtl();
    RegisterClass<TDataSet>()
        .Property("Active", &TDataSet::Active, &TDataSet::SetActive, false)
        .Event("BeforePost", &TDataSet::BeforePost)
        .Event("AfterPost", &TDataSet::AfterPost)
        .Event("BeforeDelete", &TDataSet::BeforeDelete)
        .Event("AfterDelete", &TDataSet::AfterDelete);
    RegisterClass<TMemDataSet>();
    RegisterClass<TSQLiteConnection>().Property("DatabaseName", &TSQLiteConnection::DatabaseName,
                                                &TSQLiteConnection::SetDatabaseName, String());
    RegisterClass<TSQLiteTable>()
        .Reference("Connection", &TSQLiteTable::Connection, &TSQLiteTable::SetConnection)
        .Property("TableName", &TSQLiteTable::TableName, &TSQLiteTable::SetTableName, String());
    // The password is left out on purpose: a published one would be streamed into form files.
    RegisterClass<TPgConnection>()
        .Property("Host", &TPgConnection::Host, &TPgConnection::SetHost, String())
        .Property("Port", &TPgConnection::Port, &TPgConnection::SetPort, String())
        .Property("DatabaseName", &TPgConnection::DatabaseName, &TPgConnection::SetDatabaseName,
                  String())
        .Property("UserName", &TPgConnection::UserName, &TPgConnection::SetUserName, String());
    RegisterClass<TPgTable>()
        .Reference("Connection", &TPgTable::Connection, &TPgTable::SetConnection)
        .Property("TableName", &TPgTable::TableName, &TPgTable::SetTableName, String());
    RegisterClass<TDataSource>().Reference("DataSet", &TDataSource::DataSet,
                                           &TDataSource::SetDataSet);
  });
}

}  // namespace kav
