# Tests of the font database.
add_executable(db_batch_writer ${CMAKE_CURRENT_LIST_DIR}/BatchWriterMain.cpp)
target_link_libraries(db_batch_writer PRIVATE kernova_db)

kernova_add_test(test_db_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontDocumentTest.cpp ${CMAKE_CURRENT_LIST_DIR}/StorageLocationTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FontDatabaseSchemaTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FontRowsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CatalogueQueryTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MaintenanceTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CrashSafetyTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SqlConditionTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FailureReportingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UnusableStorageTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ListRowsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/QueriedColumnsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SearchNamesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ListReaderWarmUpTest.cpp
  LIBS kernova_db SQLite::SQLite3)
kernova_test_uses_program(test_db_core KERNOVA_DB_BATCH_WRITER db_batch_writer)

kernova_add_test(test_db_store
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TagsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FolderStateTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FingerprintStoreTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RemovalTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FontCacheTest.cpp
  LIBS kernova_db SQLite::SQLite3
  TIMEOUT 180)
