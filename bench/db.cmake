kernova_add_bench(db SOURCES ${CMAKE_CURRENT_LIST_DIR}/DbBench.cpp LIBS kernova_db)
