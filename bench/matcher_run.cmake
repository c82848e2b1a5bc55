kernova_add_bench(matcher_run
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MatcherRunBench.cpp
  LIBS kernova_matcher Qt6::Gui Qt6::Network)
