kernova_add_bench(glyphs SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlyphListBench.cpp
  LIBS kernova_catalog PkgConfig::FREETYPE Qt6::Core)
