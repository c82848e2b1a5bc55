kernova_add_bench(row_removal SOURCES ${CMAKE_CURRENT_LIST_DIR}/RowRemovalBench.cpp
  LIBS kernova_catalog SQLite::SQLite3 Qt6::Core)
