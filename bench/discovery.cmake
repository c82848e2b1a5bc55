kernova_add_bench(discovery
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DiscoveryBench.cpp
  LIBS kernova_library)
