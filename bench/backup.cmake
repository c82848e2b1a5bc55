kernova_add_bench(backup SOURCES ${CMAKE_CURRENT_LIST_DIR}/BackupBench.cpp LIBS kernova_backup Qt6::Core SQLite::SQLite3)
