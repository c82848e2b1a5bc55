kernova_add_bench(db_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/DbRecordsBench.cpp LIBS kernova_db)
