kernova_add_bench(restore SOURCES ${CMAKE_CURRENT_LIST_DIR}/RestoreBench.cpp LIBS kernova_db SQLite::SQLite3)
