kernova_add_bench(matcher
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MatcherBench.cpp
  LIBS kernova_matcher_engine kernova_db SQLite::SQLite3 PkgConfig::FREETYPE Threads::Threads)
