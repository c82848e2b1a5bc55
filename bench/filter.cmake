kernova_add_bench(filter SOURCES ${CMAKE_CURRENT_LIST_DIR}/FilterBench.cpp
  LIBS kernova_catalog Qt6::Core)
