# Search while typing in the real program, with and without a classification
# pass running, against the catalogue code answering the same searches.
kernova_add_bench(typing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TypingBench.cpp
  LIBS kernova_catalog kernova_db kernova_platform SQLite::SQLite3 Qt6::Core)
