kernova_add_bench(background
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BackgroundBench.cpp
  LIBS kernova_analysis kernova_matcher_engine kernova_db kernova_render SQLite::SQLite3 PkgConfig::FREETYPE)
