kernova_add_bench(first_start
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FirstStartBench.cpp
  LIBS kernova_platform PkgConfig::XCB)
