kernova_add_bench(catalog SOURCES ${CMAKE_CURRENT_LIST_DIR}/CatalogBench.cpp
  LIBS kernova_catalog SQLite::SQLite3 Qt6::Core)
