kernova_add_bench(print
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrintBench.cpp
  LIBS kernova_print Qt6::Gui Qt6::PrintSupport)
