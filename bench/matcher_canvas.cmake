kernova_add_bench(matcher_canvas
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MatcherCanvasBench.cpp
  LIBS kernova_matcher Qt6::Gui)
