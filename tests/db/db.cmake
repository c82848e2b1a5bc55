# Tests of the font database.
add_executable(db_batch_writer ${CMAKE_CURRENT_LIST_DIR}/BatchWriterMain.cpp)
target_link_libraries(db_batch_writer PRIVATE kernova_db)

kernova_add_test(test_db_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontDocumentTest.cpp ${CMAKE_CURRENT_LIST_DIR}/StorageLocationTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FontDatabaseSchemaTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FontRowsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CatalogueQueryTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MaintenanceTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CrashSafetyTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SqlConditionTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FailureReportingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UnusableStorageTest.cpp
  LIBS kernova_db SQLite::SQLite3)
target_compile_definitions(test_db_core PRIVATE KERNOVA_DB_BATCH_WRITER="$<TARGET_FILE:db_batch_writer>")
add_dependencies(test_db_core db_batch_writer)

kernova_add_test(test_db_store
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TagsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FolderStateTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FingerprintStoreTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RemovalTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FontCacheTest.cpp
  LIBS kernova_db SQLite::SQLite3
  TIMEOUT 180)
