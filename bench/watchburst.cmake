kernova_add_bench(watch_burst SOURCES ${CMAKE_CURRENT_LIST_DIR}/WatchBurstBench.cpp
  LIBS kernova_catalog kernova_library Qt6::Gui)
