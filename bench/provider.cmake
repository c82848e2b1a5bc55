kernova_add_bench(provider
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProviderBench.cpp
  LIBS kernova_render SQLite::SQLite3 Threads::Threads)
