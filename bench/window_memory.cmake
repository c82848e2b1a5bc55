kernova_add_bench(window_memory
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowMemoryBench.cpp)
