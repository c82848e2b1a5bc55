# Tests of the catalogue's notes, classification, lookups, usage, statistics,
# relinks, backups and storage moves.
kernova_add_test(test_db_records
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UserRecordsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/NameLookupTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/UsageTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CatalogStatsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NarrowReadsTest.cpp
  LIBS kernova_db SQLite::SQLite3)

kernova_add_test(test_db_backup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BackupRestoreTest.cpp ${CMAKE_CURRENT_LIST_DIR}/StorageMoveTest.cpp
  LIBS kernova_db SQLite::SQLite3)
