# The private PostgreSQL server of a test run (pg-server.sh) as a ctest fixture: started before
# the first test that needs it and stopped after the last, also when tests fail. A test that
# needs it takes KAV_PG_TEST_PROPERTIES, which name the fixture and pass the socket folder.
# Each build tree has its own folder, so runs in two trees do not meet.
string(MD5 _kav_pg_tree "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_kav_pg_tree}" 0 12 _kav_pg_tree)
if(DEFINED ENV{TMPDIR})
  set(_kav_pg_tmp "$ENV{TMPDIR}")
else()
  set(_kav_pg_tmp "/tmp")
endif()
set(KAV_PG_TEST_FOLDER "${_kav_pg_tmp}/kav-pg-${_kav_pg_tree}")
set(KAV_PG_TEST_PROPERTIES
    FIXTURES_REQUIRED kav_pg_server ENVIRONMENT "KAV_TEST_PGHOST=${KAV_PG_TEST_FOLDER}")

get_property(_kav_pg_added GLOBAL PROPERTY KAV_PG_SERVER_ADDED)
if(NOT _kav_pg_added)
  set_property(GLOBAL PROPERTY KAV_PG_SERVER_ADDED TRUE)
  set(_kav_pg_script ${CMAKE_CURRENT_LIST_DIR}/pg-server.sh)
  add_test(NAME pg_server_start COMMAND bash ${_kav_pg_script} start ${KAV_PG_TEST_FOLDER})
  add_test(NAME pg_server_stop COMMAND bash ${_kav_pg_script} stop ${KAV_PG_TEST_FOLDER})
  set_tests_properties(pg_server_start PROPERTIES FIXTURES_SETUP kav_pg_server TIMEOUT 120
                                                  LABELS unit)
  set_tests_properties(pg_server_stop PROPERTIES FIXTURES_CLEANUP kav_pg_server TIMEOUT 60
                                                 LABELS unit)
endif()
