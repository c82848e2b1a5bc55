kernova_add_bench(sanitiser
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SanitiserBench.cpp
  LIBS kernova_render)
