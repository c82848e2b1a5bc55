kernova_add_bench(maintenance SOURCES ${CMAKE_CURRENT_LIST_DIR}/MaintenanceBench.cpp
  LIBS kernova_db kernova_settings SQLite::SQLite3)
