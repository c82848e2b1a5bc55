kernova_add_bench(render
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RenderBench.cpp
  LIBS kernova_render Threads::Threads)
